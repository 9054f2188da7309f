/*
 * Stands in for the main frame: owns a real MainFrameModel, loads the self-stock list at
 * construction, and records each FrameEvent code; a ReloadAllPanels command reruns the server test
 * for the program folder and reloads the main panel only when the test yields 1.
 */
#include "tests/web/TestFrame.h"

#include "client/api/ServerCheck.h"
#include "client/app/FrameEvent.h"

TestFrame::TestFrame(const std::string& folder, ITicker* ticker, IMessageBoxes* messages)
    : m_folder(folder)
{
    m_paths.setIni = folder + "/Set/Set.ini";
    m_paths.warnSetIni = folder + "/Set/WarnSet.ini";
    m_paths.selfStockIni = folder + "/Set/SelfStock.ini";
    // A null ticker or message port falls back to m_silent.
    m_model = std::make_unique<MainFrameModel>(
        m_paths,
        MainFramePorts{m_silent, page, ticker ? *ticker : m_silent, messages ? *messages : m_silent,
                       m_silent, m_silent, m_silent, m_silent});
    m_model->LoadSelfStocks();
}

TestFrame::~TestFrame() = default;

bool TestFrame::event(QEvent* e)
{
    if (e->type() != FrameEvent::eventType())
        return QObject::event(e);
    const auto& message = static_cast<const FrameEvent&>(*e);
    commands.push_back(message.code());
    if (message.code() == Command::ReloadAllPanels) {
        ApiContext ctx;
        ctx.programFolder = m_folder;
        m_network = TestServer(ctx);
        if (m_network == 1 && m_windows.mainPanel)
            m_windows.mainPanel->ReloadAllPanels();
    }
    return true;
}
