#pragma once

#include <QTextBrowser>
#include <QWidget>

class QApplication;

// The guide's pages: Markdown chapters whose pictures come from the guide's
// images folder or, in a build tree, from the screenshot program's output; a
// link or source "chapter.md#anchor" scrolls to the heading of that anchor.
class GuideBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit GuideBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
    // Scrolls to the heading whose HeadingAnchor is anchor; false when none.
    bool scrollToHeading(const QString &anchor);

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;
};

// The help window: the guide with back, forward and contents buttons.
class QKeyEvent;

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);
    // Opens "chapter.md" or "chapter.md#anchor" of the guide; empty opens the
    // contents.
    void ShowTopic(const QString &topic);
    GuideBrowser *browser() const { return m_browser; }
    // Shrinks and moves the window so that it lies whole on its screen.
    void FitOnScreen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    GuideBrowser *m_browser;
};

// The help topic of a widget: the first HelpTopics entry found walking up from
// it through its parents; empty when none has one.
QString HelpTopicOf(const QWidget *widget);

// Shows the guide at topic (empty: the topic of from, else the contents) in
// the help window of from's window, made when it has none. The window belongs
// to the active modal dialog when there is one, so it takes input beside it.
THelpWindow *ShowHelp(QWidget *from, const QString &topic = {});

// F1 anywhere in the application opens the help of the focused window.
void InstallHelpKey(QApplication &app);
