#pragma once

#include "client/core/alerts/AlertPorts.h"

#include <QObject>

#include <functional>

class QWidget;

// The alert pop-ups of the main frame: each a CWarningDlg owned by the frame's record of it.
class CWarningPopups : public QObject, public IPopupFactory
{
public:
    // `frame` is the parent of every pop-up and of the factory, and receives their closing;
    // `workArea` tells the work area of the primary screen.
    CWarningPopups(QWidget* frame, std::function<WorkArea()> workArea);

    std::unique_ptr<IAlertPopup> CreatePopup(int nId) override;
    WorkArea QueryWorkArea() override { return m_workArea(); }
    std::vector<WorkArea> Obstacles() override;
    // What stacked pop-ups keep clear of, asked at each placing.
    void SetObstacles(std::function<std::vector<WorkArea>()> obstacles)
    {
        m_obstacles = std::move(obstacles);
    }

private:
    QWidget* m_frame;
    std::function<WorkArea()> m_workArea;
    std::function<std::vector<WorkArea>()> m_obstacles;
};
