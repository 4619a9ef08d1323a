/*
 * Shows the program's guide in a window of its own. GuideBrowser loads Markdown chapters from the
 * guide folder, finds each picture through GuidePictureFile relative to the page being shown, and
 * passes each page's text through WithoutMissingPictures before display. A source with a fragment
 * scrolls to the heading whose HeadingAnchor matches it. THelpWindow puts the browser under back,
 * forward and contents buttons and keeps itself on its screen. ShowHelp reuses or creates the help
 * window of an owner, and the filter installed by InstallHelpKey turns a plain F1 into ShowHelp
 * for the widget that got the key.
 */
#include "app/ui/HelpWindow.h"

#include "app/HelpGuide.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

GuideBrowser::GuideBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("tbGuide"));
    setOpenExternalLinks(true);
    // Relative resource names are also looked for in the guide folder.
    setSearchPaths({GuideFolder()});
}

QVariant GuideBrowser::loadResource(int type, const QUrl &name)
{
    // Image names are resolved against the page now shown. No file found gives an empty QVariant,
    // so the picture is left out.
    const QString page = source().toLocalFile();
    if (type == QTextDocument::ImageResource) {
        const QString file = GuidePictureFile(page, name.toString());
        return file.isEmpty() ? QVariant() : QVariant(QImage(file));
    }
    const QVariant resource = QTextBrowser::loadResource(type, name);
    // Only Markdown that arrived as raw bytes is rewritten; any other type, or a failed load,
    // passes through unchanged.
    if (type == QTextDocument::MarkdownResource && resource.userType() == QMetaType::QByteArray) {
        // A page is read before it becomes the source: its pictures are
        // looked for beside the page being opened.
        const QString opened = name.isLocalFile() ? name.toLocalFile() : source().resolved(name).toLocalFile();
        return WithoutMissingPictures(QString::fromUtf8(resource.toByteArray()), opened);
    }
    return resource;
}

bool GuideBrowser::scrollToHeading(const QString &anchor)
{
    // Walks every block in order, and the first heading whose anchor matches wins. Body text that
    // happens to equal the anchor is skipped, because its heading level is 0.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && HeadingAnchor(block.text()) == anchor) {
            setTextCursor(QTextCursor(block));
            // The heading at the top of the view, not merely visible: lay the
            // whole page out first, so the pictures above it count.
            QAbstractTextDocumentLayout *layout = document()->documentLayout();
            layout->documentSize();
            // The scroll value is the heading's top in document coordinates: a heading laid out at
            // y 1500 puts the bar at 1500, and the scroll bar clamps this to its range near the
            // page end.
            verticalScrollBar()->setValue(int(layout->blockBoundingRect(block).top()));
            return true;
        }
    }
    return false;
}

void GuideBrowser::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    QUrl page = name;
    page.setFragment(QString());
    // A bare "#anchor" link leaves an empty URL once the fragment is stripped. Like a link to the
    // page already shown, it does not reload the page.
    if (page.isEmpty() || page == source().adjusted(QUrl::RemoveFragment)) {
        // Same page: only the heading moves.
        if (!name.fragment().isEmpty())
            scrollToHeading(name.fragment());
        return;
    }
    // A source of unknown type is loaded as Markdown, the format of every chapter.
    QTextBrowser::doSetSource(page, type == QTextDocument::UnknownResource
                                        ? QTextDocument::MarkdownResource
                                        : type);
    // Scrolls only after the base class has loaded the new page, since the heading's block exists
    // only then.
    if (!name.fragment().isEmpty())
        scrollToHeading(name.fragment());
}

THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("Справка TALIRON"));
    // Closing deletes the window, so the next ShowHelp for this owner finds no child and builds a
    // new one.
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser = new GuideBrowser(this);
    auto *tools = new QToolBar(this);
    QAction *back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack),
                                     QStringLiteral("Назад"), m_browser, &QTextBrowser::backward);
    back->setObjectName(QStringLiteral("aBack"));
    QAction *forward =
        tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперед"),
                         m_browser, &QTextBrowser::forward);
    forward->setObjectName(QStringLiteral("aForward"));
    tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Содержание"),
                     this, [this] { ShowTopic(QString()); })
        ->setObjectName(QStringLiteral("aContents"));
    // Both start disabled; the browser's availability signals connected below switch them on as
    // history grows.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(m_browser);
    resize(820, 640);
}

void THelpWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the guide, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void THelpWindow::FitOnScreen()
{
    // Over the window it was opened from, but never past the screen's edges
    // (a tall dialog would push it down).
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame is the outer size minus the client size; qMax keeps it from going negative when
    // the frame is not yet known.
    const int frameWidth = qMax(frameGeometry().width() - width(), 0);
    const int frameHeight = qMax(frameGeometry().height() - height(), 0);
    // Shrinks only, never grows. For example, an 820-wide window with a 16-pixel frame on a
    // 800-wide work area becomes 784 wide.
    resize(qMin(width(), room.width() - frameWidth), qMin(height(), room.height() - frameHeight));
    QRect placed(frameGeometry().topLeft(), QSize(width() + frameWidth, height() + frameHeight));
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    // The left and top edges are checked last, so on a screen still too small the title bar stays
    // reachable.
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    move(placed.topLeft());
}

void THelpWindow::ShowTopic(const QString &topic)
{
    if (topic.isEmpty()) {
        m_browser->setSource(QUrl::fromLocalFile(GuideHomePage()), QTextDocument::MarkdownResource);
        return;
    }
    // The topic splits at the first '#': "accounts.md#import" opens accounts.md in the guide
    // folder with fragment "import", while a topic with no '#' is all file name.
    const qsizetype hash = topic.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(GuideFolder() + QLatin1Char('/') + topic.left(hash < 0 ? topic.size() : hash));
    if (hash >= 0)
        url.setFragment(topic.mid(hash + 1));
    m_browser->setSource(url, QTextDocument::MarkdownResource);
}

QString HelpTopicOf(const QWidget *widget)
{
    // Walks from the widget up through its parents, and the first non-empty topic wins. A null
    // widget, or a chain with no topic, gives an empty string, which opens the contents.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString topic = HelpTopicFor(w->objectName());
        if (!topic.isEmpty())
            return topic;
    }
    return QString();
}

THelpWindow *ShowHelp(QWidget *from, const QString &topic)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = from ? from->window() : nullptr;
    THelpWindow *help =
        owner ? owner->findChild<THelpWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!help)
        help = new THelpWindow(owner);
    // Shown first, so the page is laid out at the window's size.
    help->show();
    help->FitOnScreen();
    help->ShowTopic(topic.isEmpty() ? HelpTopicOf(from) : topic);
    help->raise();
    help->activateWindow();
    return help;
}

namespace {

class HelpKeyFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only F1 with no modifier opens help; every other key goes on to its target.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // F1 inside the help window itself is not taken. A key that is taken returns true, so the
        // focused widget never sees it.
        if (!widget || widget->window()->objectName() == u"THelpWindow")
            return false;
        ShowHelp(widget);
        return true;
    }
};

} // namespace

void InstallHelpKey(QApplication &app)
{
    // The filter is parented to the application, so it lives as long as the application does.
    app.installEventFilter(new HelpKeyFilter(&app));
}
