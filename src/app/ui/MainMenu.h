#pragma once

#include "modules/ModuleTree.h"

#include <QElapsedTimer>
#include <QFrame>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The start menu: the tree of modules under the Start button.
class TApplicationMenu : public QFrame
{
    Q_OBJECT
public:
    explicit TApplicationMenu(QWidget *parent = nullptr);

    // Fills the tree; pictures come from picture(name).
    void setTree(const ModuleNode &root, const std::function<QPixmap(const QString &)> &picture);
    QTreeWidget *Contens() const { return m_tree; }
    // Selects the first node that opens the module code.
    void selectCode(int code);
    // Milliseconds since the menu was last closed (a large number if never).
    qint64 msecsSinceClosed() const;

signals:
    // A node with a module code was chosen: the main window opens it.
    void openRequested(int code, const QString &caption, const QString &parentCaption,
                       const QPixmap &icon);
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void run(QTreeWidgetItem *item);

    QTreeWidget *m_tree;
    QElapsedTimer m_sinceClosed;
};
