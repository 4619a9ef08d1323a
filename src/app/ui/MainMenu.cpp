/*
 * A frameless popup that shows the tree of modules beside a painted name strip. setTree rebuilds
 * the tree depth-first from a ModuleNode tree, storing each node's module code and picture name in
 * item roles, and selects the deepest last node; selectCode moves the selection by code. A
 * double-click, Enter or Return, or the context menu's "Открыть" each go through run, which
 * ignores group nodes (code 0), closes the popup and only then emits openRequested. On every hide
 * the geometry is saved, the closed timer read by msecsSinceClosed restarts, and closed is
 * emitted.
 */
#include "app/ui/MainMenu.h"

#include "data/Settings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTreeWidget>

namespace {

// Item roles: the module code (0 for a group) and the picture name.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;

// The navy strip with the product name written upwards.
class MenuStrip : public QWidget
{
public:
    // The width is fixed so the layout never stretches the strip.
    explicit MenuStrip(QWidget *parent) : QWidget(parent) { setFixedWidth(26); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 128));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPointSize(font.pointSize() + 2);
        painter.setFont(font);
        // The origin moves near the bottom and to about the middle of the text height; rotating by
        // -90 then makes the text run upwards, starting 8 px above the bottom edge.
        painter.translate(width() / 2 + painter.fontMetrics().ascent() / 2 - 2, height() - 8);
        painter.rotate(-90);
        painter.drawText(0, 0, QStringLiteral("TALIRON 750"));
    }
};

// Depth-first: each node's children go under its item, and a null parent puts items at the top
// level. An icon is set only when a picture function is given and returns a non-null pixmap.
void addNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<ModuleNode> &nodes,
              const std::function<QPixmap(const QString &)> &picture)
{
    for (const ModuleNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.caption);
        item->setData(0, kCodeRole, node.code);
        item->setData(0, kPictureRole, node.picture);
        if (picture) {
            const QPixmap pixmap = picture(node.picture);
            if (!pixmap.isNull())
                item->setIcon(0, QIcon(pixmap));
        }
        addNodes(item, tree, node.children, picture);
    }
}

} // namespace

// With Qt::Popup, a click outside closes the frame, and that closing reaches hideEvent.
TApplicationMenu::TApplicationMenu(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TApplicationMenu"));
    setWindowTitle(QStringLiteral("Application Menu"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Contens"));
    m_tree->header()->hide();
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIconSize(QSize(20, 20));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(new MenuStrip(this));
    layout->addWidget(m_tree, 1);
    resize(340, 460);

    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { run(item); });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *item = m_tree->itemAt(at);
        // A right-click on an item selects it first, so "Открыть" opens that item; a right-click
        // on empty space opens the current item.
        if (item)
            m_tree->setCurrentItem(item);
        QMenu menu(this);
        QAction *runAction = menu.addAction(QStringLiteral("Открыть"));
        menu.setDefaultAction(runAction);
        QAction *closeAction = menu.addAction(QStringLiteral("Закрыть меню"));
        // exec blocks; a dismissed menu returns null and nothing happens.
        QAction *chosen = menu.exec(m_tree->viewport()->mapToGlobal(at));
        if (chosen == runAction)
            run(m_tree->currentItem());
        else if (chosen == closeAction)
            close();
    });
}

void TApplicationMenu::setTree(const ModuleNode &root,
                               const std::function<QPixmap(const QString &)> &picture)
{
    // Repaints are held off while the tree is rebuilt.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    addNodes(nullptr, m_tree, root.children, picture);
    m_tree->expandAll();
    // The last node is selected.
    QTreeWidgetItem *last = m_tree->topLevelItem(m_tree->topLevelItemCount() - 1);
    // The walk descends to the last child of the last child, e.g. the final leaf of the last
    // group. For an empty tree, topLevelItem(-1) is null and nothing ends up selected.
    while (last && last->childCount() > 0)
        last = last->child(last->childCount() - 1);
    m_tree->setCurrentItem(last);
    m_tree->setUpdatesEnabled(true);
}

void TApplicationMenu::selectCode(int code)
{
    // A pre-order walk whose first match wins; with no match the selection is left as it was.
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        if ((*it)->data(0, kCodeRole).toInt() == code) {
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

qint64 TApplicationMenu::msecsSinceClosed() const
{
    // When the menu has never been closed, the largest qint64 is returned, so no "closed just now"
    // test can pass.
    return m_sinceClosed.isValid() ? m_sinceClosed.elapsed() : std::numeric_limits<qint64>::max();
}

void TApplicationMenu::run(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int code = item->data(0, kCodeRole).toInt();
    if (code == 0)
        return; // a group node opens nothing and keeps the menu open
    const QString parentCaption = item->parent() ? item->parent()->text(0) : QString();
    // The icon is taken at 20×20 before the popup closes.
    const QPixmap icon = item->icon(0).pixmap(20, 20);
    // Closing first means hideEvent (and closed) comes before openRequested.
    close();
    emit openRequested(code, item->text(0), parentCaption, icon);
}

void TApplicationMenu::keyPressEvent(QKeyEvent *event)
{
    // Both Enter keys run the current item; every other key keeps the frame's default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        run(m_tree->currentItem());
        return;
    }
    QFrame::keyPressEvent(event);
}

void TApplicationMenu::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Without a screen, an empty size is saved alongside the geometry.
    const QSize screen = this->screen() ? this->screen()->size() : QSize();
    SaveWindowPosition(objectName(), geometry(), screen);
    m_sinceClosed.start();
    emit closed();
}
