/*
 * Shared pieces of the text viewer dialogs: a subclass builds its toolbar actions and button row,
 * then calls build, which creates the read-only memo, lays the window out and wires save and print
 * to lines(). lines() re-reads the memo's text each time, so both actions act on what it currently
 * shows. Saving asks for a file through FileDialog and writes through RunCommand. Printing opens a
 * modal preview whose paintRequested handler renders the lines with PrintTextLines into whichever
 * QPrinter the preview hands it.
 */
#include "print/ui/TextViewerActions.h"

#include "widgets/CommandRunner.h"
#include "print/TextPrinter.h"
#include "widgets/FileDialog.h"

#include <QAction>

#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

// Cancelling the dialog, or accepting it with no file selected, returns without writing anything.
void SaveViewerLines(QWidget *parent, const QStringList &lines)
{
    FileDialog dialog(parent, QStringLiteral("Сохранить сообщение в файле"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // QFileDialog appends this suffix only when the typed name has none, so "report" becomes
    // "report.TXT".
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    dialog.setNameFilters(
        {QStringLiteral("Текстовые файлы (*.txt *.TXT)"), QStringLiteral("Все файлы (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // The write runs inside RunCommand with "Файл не сохранен." as the failure text; path and
    // lines are captured by reference, which holds because RunCommand is given the lambda and
    // returns before this function does.
    RunCommand(parent, [&] { SaveTextLines(path, lines); }, QStringLiteral("Файл не сохранен."));
}

// Builds the printer from the default text settings, lets NeedsLandscape switch the orientation,
// then shows a preview from which the user prints.
void PrintViewerLines(QWidget *parent, const QStringList &lines)
{
    TPrintMatrixSettings settings = InitPrintSettings(QStringLiteral("Документ TALIRON"));
    if (NeedsLandscape(lines))
        settings.orientation = 1;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(settings.title);
    printer.setPageOrientation(settings.orientation == 1 ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
    // With full-page mode the printer's coordinates start at the paper's corner rather than at the
    // printable area.
    printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("Просмотр печати"));
    // paintRequested fires for every repaint of the preview and again when printing, so the
    // handler must draw the whole document each time; lines and settings are captured by reference
    // and stay alive because preview.exec() blocks until the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [&lines, &settings](QPrinter *target) {
                         // The number of copies chosen in the dialog is not used.
                         target->setCopyCount(1);
                         PrintTextLines(lines, settings, *target);
                     });
    preview.exec();
}

// The memo is parented to the dialog, so Qt deletes it along with the dialog.
QPlainTextEdit *CreateViewerMemo(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(objectName);
    memo->setReadOnly(true);
    // The TypeWriter style hint and fixed pitch make Qt fall back to some monospace font when
    // Courier New is absent, keeping columns aligned.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    memo->setFont(font);
    // Without wrapping, long lines scroll sideways instead of breaking, so a column layout stays
    // intact.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setPlainText(text);
    return memo;
}

// standardIcon is an int holding a QStyle::StandardPixmap value, such as
// QStyle::SP_DialogSaveButton; it is cast back before the icon is looked up.
QAction *AddViewerAction(QToolBar *tools, const char *objectName, int standardIcon,
                         const QString &text, const QString &hint)
{
    QAction *action =
        tools->addAction(tools->style()->standardIcon(QStyle::StandardPixmap(standardIcon)), text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setToolTip(hint);
    return action;
}

// Splits the memo's current text each call; m_memo must already exist, so this works only after
// build.
QStringList TextViewerDialog::lines() const
{
    return SplitTextLines(m_memo->toPlainText());
}

// Must be called once from a subclass constructor, after its toolbar actions and buttons exist; it
// sets m_memo, which lines() dereferences.
void TextViewerDialog::build(QToolBar *tools, QAction *save, QAction *print,
                             const QString &memoName, const QString &text,
                             QDialogButtonBox *buttons)
{
    m_memo = CreateViewerMemo(this, memoName, text);
    // Save is connected directly, while print goes through CommandSlot.
    connect(save, &QAction::triggered, this, [this] { SaveViewerLines(this, lines()); });
    connect(print, &QAction::triggered, this,
            CommandSlot(this, [this] { PrintViewerLines(this, lines()); }));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tools);
    // Stretch factor 1 gives the memo all the extra height, so the toolbar and button row keep
    // their natural size.
    layout->addWidget(m_memo, 1);
    layout->addWidget(buttons);
    resize(900, 600);
}
