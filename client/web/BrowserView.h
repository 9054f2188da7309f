#pragma once

#include <QPointer>
#include <QSet>
#include <QWebEngineView>

// Swallows F5, Ctrl+O, Ctrl+P and Ctrl+N on their way to the page and lets every other key
// through. It keeps the state of those keys itself: while F5 is held no key-down passes.
class CKeyFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether a key-down of `key` with Ctrl down or not is swallowed, given what is held.
    bool Swallows(int key, bool ctrl);

private:
    QSet<int> m_held;
};

// The browser of a panel: no context menu, the key filter on the widget that gets the keys.
class CBrowserView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit CBrowserView(QWidget* parent);
    CKeyFilter& KeyFilter() { return *m_keys; }

protected:
    bool event(QEvent* e) override;

private:
    void watchFocusProxy();

    CKeyFilter* m_keys; // child
    QPointer<QWidget> m_filtered;
};
