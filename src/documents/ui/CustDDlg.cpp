/*
 * Builds the record dialogs over one DataRecord: a form of bound controls in a scroll area that
 * fits the screen, above a row of OK, Cancel and Help. Subclasses put controls on panControls and
 * bind() them to columns; Execute opens the record, starts an append or edit by mode, fills the
 * controls through loadControls and runs the dialog modally. OK goes through accept, which runs
 * CheckBeforeSave and SaveRecord inside RunCommand; SaveRecord stores the controls, calls
 * BeforeSave, normalizes the texts and posts, all in one transaction. The document dialog adds
 * numbering, copy rules, the status label and the history window, and a read-only viewer shows any
 * document.
 */
#include "documents/ui/CustDDlg.h"
#include "data/EntryText.h"
#include "data/UserSettings.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/DocumentRules.h"
#include "modules/ColumnCaptions.h"
#include "widgets/CommandRunner.h"
#include "modules/RowModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

#include "data/Settings.h"

void selectListValue(QComboBox *list, const QString &value)
{
    // findData matches the item data (the code), not the shown text. Example: codes "A" and "B",
    // value "C" adds "C" as entry 2 and selects it.
    int index = list->findData(value);
    if (index < 0 && !value.isEmpty()) {
        // A code the list does not hold is kept and shown as it is.
        list->addItem(value, value);
        index = list->count() - 1;
    }
    // An empty value that is not found leaves index at -1, which qMax turns into the first entry.
    list->setCurrentIndex(qMax(index, 0));
}

namespace {

// The highest client area a window may take: a 1366x768 screen less its
// title bar and a panel.
constexpr int kFitHeight = 700;

// The body of a record dialog: as large as its form when the screen has room,
// else as high as the screen allows, with a scroll bar.
class FittingScrollArea : public QScrollArea
{
public:
    // `room` gives the height the dialog leaves for the body.
    FittingScrollArea(std::function<int()> room, QWidget *parent)
        : QScrollArea(parent), m_room(std::move(room))
    {
        setFrameShape(QFrame::NoFrame);
        // The form follows the viewport's width; with the horizontal bar off only the height
        // scrolls, which is why both size hints reserve room for the vertical bar.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        // expandedTo keeps the hint from ever being below the form's minimum.
        QSize size = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
        // Wrapped captions take the height they need at the form's width.
        if (widget()->hasHeightForWidth())
            size.setHeight(widget()->heightForWidth(size.width()));
        // The room is asked for on each call, so it follows the current screen and button row.
        // Example: a form 900 high with room 640 gives 640, and the width grows by the scroll-bar
        // extent so the bar does not cover the fields.
        const int room = m_room();
        if (size.height() > room) {
            size.setHeight(room);
            size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        }
        return size;
    }

    // Only the height scrolls: the form is never narrower than it needs, so
    // the window widens when a wider text comes into it.
    QSize minimumSizeHint() const override
    {
        // The scroll-bar extent is added even when no bar shows, so a bar that appears later never
        // squeezes the form.
        QSize size = QScrollArea::minimumSizeHint();
        if (widget())
            size.setWidth(widget()->minimumSizeHint().width() +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        return size;
    }

private:
    std::function<int()> m_room;
};

// Only line edits and plain-text edits can be read-only here; any other widget gives false, so
// spin boxes, dates and lists always count as editable.
bool isReadOnlyField(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(w))
        return text->isReadOnly();
    return false;
}

} // namespace

int DialogFitHeight(const QWidget *dialog)
{
    // With no dialog, or one not yet on a screen, the primary screen is used.
    const QScreen *screen = dialog && dialog->screen() ? dialog->screen()
                                                       : QGuiApplication::primaryScreen();
    // With no screen at all the fixed 700 is returned.
    if (!screen)
        return kFitHeight;
    // The title bar takes about two lines of text.
    const int titleBar = dialog ? dialog->fontMetrics().height() * 2 + 8 : 40;
    return qMin(kFitHeight, screen->availableGeometry().height() - titleBar);
}

TCustomDataDlg::TCustomDataDlg(const QString &querySql, QWidget *parent)
    : QDialog(parent), m_record(querySql)
{
    auto *layout = new QVBoxLayout(this);
    panButtons = new QWidget(this);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    // The lambda runs at each sizeHint, after construction, and reads panButtons then; it gives
    // the fit height less the button row, the spacing between them and the layout's top and bottom
    // margins.
    auto *scroll = new FittingScrollArea(
        [this, layout] {
            const QMargins margins = layout->contentsMargins();
            return DialogFitHeight(this) - panButtons->sizeHint().height() - layout->spacing() -
                   margins.top() - margins.bottom();
        },
        this);
    scroll->setObjectName(QStringLiteral("panScroll"));
    // Created without a parent: setWidget makes the scroll area its parent.
    panControls = new QWidget;
    panControls->setObjectName(QStringLiteral("panControls"));
    scroll->setWidget(panControls);
    auto *buttons = new QHBoxLayout(panButtons);
    buttons->addStretch();
    bOK = new QPushButton(QStringLiteral("OK"), panButtons);
    bOK->setObjectName(QStringLiteral("bOK"));
    bCancel = new QPushButton(QStringLiteral("Отмена"), panButtons);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bHelp = new QPushButton(QStringLiteral("Справка"), panButtons);
    bHelp->setObjectName(QStringLiteral("bHelp"));
    for (QPushButton *b : {bOK, bCancel, bHelp})
        buttons->addWidget(b);
    // Enter moves on to the next field (keyPressEvent); OK is pressed, or
    // Ctrl+Enter, to save.
    for (QPushButton *b : {bOK, bCancel, bHelp})
        b->setAutoDefault(false);
    connect(bOK, &QPushButton::clicked, this, &TCustomDataDlg::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The help key opens the guide at the dialog's page.
    connect(bHelp, &QPushButton::clicked, this, [this] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &f1);
    });
    // Stretch 1 gives the scroll area all spare height; the button row keeps its hinted height.
    layout->addWidget(scroll, 1);
    layout->addWidget(panButtons);
}

QWidget *TCustomDataDlg::FirstField()
{
    // Walks the focus chain from the form onwards until it returns to panControls or ends, taking
    // the first widget inside the form that is enabled, visible, reachable by Tab and not
    // read-only; nullptr when there is none, and Execute then sets no focus.
    for (QWidget *w = panControls->nextInFocusChain(); w && w != panControls;
         w = w->nextInFocusChain()) {
        if (!panControls->isAncestorOf(w))
            continue;
        // isVisibleTo rather than isVisible, since Execute asks before the dialog is shown.
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus) &&
            !isReadOnlyField(w))
            return w;
    }
    return nullptr;
}

void TCustomDataDlg::UpdateFieldFocus()
{
    // A read-only field is passed over by Tab and looks read-only; a click
    // still puts the caret in it, so its text can be copied.
    const QList<QWidget *> fields = panControls->findChildren<QWidget *>();
    for (QWidget *w : fields) {
        // Only line and text edits are styled; the line edits inside spin boxes, dates and
        // editable lists are skipped so their owners keep control of them.
        if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QPlainTextEdit *>(w))
            continue;
        // The line of a spin box or a date belongs to it.
        if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ||
            qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        const bool readOnly = isReadOnlyField(w);
        // ClickFocus drops the field from the Tab order while a click still focuses it.
        w->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
        QPalette palette = w->palette();
        const QPalette base = w->parentWidget() ? w->parentWidget()->palette() : QPalette();
        // A read-only field takes its parent's window colour as its base, so it blends with the
        // background; an editable one gets the ordinary base colour back.
        palette.setColor(QPalette::Base, readOnly ? base.color(QPalette::Window)
                                                  : base.color(QPalette::Base));
        w->setPalette(palette);
    }
}

void TCustomDataDlg::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter saves from anywhere, through the same accept as OK.
    if (enter && event->modifiers().testFlag(Qt::ControlModifier)) {
        accept();
        return;
    }
    // Enter with a button focused goes on to QDialog's own handling; keys the focused field uses
    // itself never reach this handler.
    if (enter && !qobject_cast<QPushButton *>(focusWidget())) {
        // Enter in a field goes on to the next one; it never saves a record
        // half typed.
        focusNextPrevChild(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TCustomDataDlg::Execute(qint64 &id, DialogMode mode)
{
    Shown = false;
    // The id is narrowed to 32 bits. SourceID keeps the id given, which a copy reads its columns
    // from.
    CurrentID = qint32(id);
    SourceID = qint32(id);
    Mode = mode;
    // Example: id 0 or -1 asked for in dmEdit runs as dmNew with CurrentID 0.
    if (id <= 0) {
        CurrentID = 0;
        Mode = dmNew;
    }
    // View mode disables the form and hides OK before the record is read, so nothing in it can be
    // edited.
    if (Mode == dmView) {
        DisableControls();
        bOK->hide();
        bOK->setEnabled(false);
        UpdateButtons();
    }
    BusyCursor cursor;
    OpenRecord();
    // dmCopy opens the source row, then appends a new one; CopyRecord fills it from SourceID
    // before RecordLoaded runs. dmView begins no edit, so accept only closes.
    switch (Mode) {
    case dmNew:
        m_record.append();
        InitNewRecord();
        break;
    case dmEdit:
        m_record.edit();
        RecordLoaded();
        break;
    case dmCopy:
        m_record.append();
        CopyRecord();
        RecordLoaded();
        break;
    case dmView:
        RecordLoaded();
        break;
    }
    loadControls();
    UpdateButtons();
    UpdateFieldFocus();
    // In view mode the form is disabled, so Cancel takes the focus.
    if (QWidget *first = Mode == dmView ? bCancel : FirstField())
        first->setFocus(Qt::OtherFocusReason);
    cursor.restore();

    // A window is shown at most two thirds of the screen unless told its
    // size: a record dialog takes the room it needs, up to what fits.
    if (!testAttribute(Qt::WA_Resized)) {
        const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
        const int width = where ? where->availableGeometry().width() : sizeHint().width();
        resize(sizeHint().boundedTo(QSize(width, DialogFitHeight(this))));
    }
    Shown = true;
    // Reset on each run, so a save from an earlier Execute of the same dialog does not count.
    m_saved = false;
    exec();
    Shown = false;
    // What OK did not save is dropped: Cancel, Esc, the window closed.
    CloseRecord(false);
    // For a new record not saved this stays 0; after a save it is the id SaveRecord took from the
    // post.
    id = CurrentID;
    return m_saved;
}

void TCustomDataDlg::accept()
{
    // A record not being edited has nothing to save, so OK only closes.
    if (Mode == dmView || !m_record.isEditing()) {
        QDialog::accept();
        return;
    }
    // The record written, the dialog closes even when AfterSave fails: its
    // box has told the user, and what was typed is stored.
    QString refusedColumn;
    RunCommand(this, [&] {
        try {
            // A false check leaves m_saved unset and the dialog open with what was typed.
            if (!CheckBeforeSave())
                return;
            SaveRecord();
        } catch (const EntryTextError &e) {
            // The column is noted and the error rethrown for RunCommand; the focus step below runs
            // only because RunCommand returns after it.
            refusedColumn = e.field();
            throw;
        }
        // Set before AfterSave, so a failing AfterSave still lets the dialog close.
        m_saved = true;
        AfterSave();
    });
    if (m_saved) {
        QDialog::accept();
        return;
    }
    // A text that cannot go to the bank keeps the focus on its field.
    for (const auto &[control, column] : std::as_const(m_bindings)) {
        // The first binding whose column matches, in any letter case, gets the focus; with no
        // refused column nothing moves.
        if (!refusedColumn.isEmpty() && column.compare(refusedColumn, Qt::CaseInsensitive) == 0) {
            control->setFocus();
            break;
        }
    }
}

void TCustomDataDlg::UpdateButtons()
{
    // Called again from every bound control's change, and after each load.
    bOK->setEnabled(Mode != dmView);
}

void TCustomDataDlg::DisableControls()
{
    // Disabling the container disables every field in it, and storeControls skips disabled
    // controls, so a viewed record writes nothing.
    panControls->setEnabled(false);
}

void TCustomDataDlg::OpenRecord()
{
    // Any record still open is closed first, so SaveAndEdit and CancelAndEdit can reopen.
    m_record.close();
    m_record.open(CurrentID);
}

void TCustomDataDlg::CloseRecord(bool save)
{
    // A record not being edited is only closed. A SaveRecord that throws leaves the record open
    // and still edited.
    if (m_record.isEditing()) {
        if (save)
            SaveRecord();
        else
            m_record.cancel();
    }
    m_record.close();
}

void TCustomDataDlg::SaveRecord()
{
    // A failed save is rolled back and the record goes back to what it was
    // before this attempt: the next OK stores the controls again and inserts
    // (or updates) afresh.
    DataRecordRestore restore(m_record);
    DbTransaction transaction;
    storeControls();
    // BeforeSave runs after the controls are stored, so it sees and may adjust what the user
    // typed.
    BeforeSave();
    m_savedNotice.clear();
    NormalizeDocumentTexts(m_record);
    const qint64 id = postRecord();
    // The database commits before the snapshot is dropped; a throw anywhere earlier leaves both
    // uncommitted.
    transaction.commit();
    restore.commit();
    // CurrentID changes only after the commit, so a failed save keeps the old id.
    CurrentID = qint32(id);
    // The notice is shown only for a committed save; a rolled-back one cleared it and never
    // reaches here.
    if (!m_savedNotice.isEmpty())
        QMessageBox::information(this, windowTitle(), m_savedNotice);
}

void TCustomDataDlg::SaveAndEdit()
{
    // Saves, then reopens the row by CurrentID for editing; a new record becomes an edit of the
    // row just posted.
    CloseRecord(true);
    Mode = dmEdit;
    OpenRecord();
    m_record.edit();
    RecordLoaded();
    loadControls();
}

void TCustomDataDlg::CancelAndEdit()
{
    CloseRecord(false);
    Mode = dmEdit;
    OpenRecord();
    // The reopened record begins an edit only when it has a positive id; a new record never saved
    // stays unedited.
    if (m_record.id() > 0)
        m_record.edit();
    RecordLoaded();
    loadControls();
}

void TCustomDataDlg::CopyRecord()
{
    // Copies the columns of the source row into the record appended by Execute.
    CopyRecordColumns(m_record, SourceID);
}

void TCustomDataDlg::bind(QWidget *control, const QString &column)
{
    m_bindings.append({control, column});
    // Changes made while loadControls fills the controls do not call UpdateButtons.
    const auto changed = [this] {
        if (!m_loading)
            UpdateButtons();
    };
    // Line edits use textEdited and lists use activated, which fire on the user's changes and not
    // on setText or setCurrentIndex; labels get no signal at all.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        connect(edit, &QLineEdit::textEdited, this, changed);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        connect(text, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *spin = qobject_cast<QSpinBox *>(control))
        connect(spin, &QSpinBox::valueChanged, this, changed);
    else if (auto *money = qobject_cast<QDoubleSpinBox *>(control))
        connect(money, &QDoubleSpinBox::valueChanged, this, changed);
    else if (auto *date = qobject_cast<QDateEdit *>(control))
        connect(date, &QDateEdit::dateChanged, this, changed);
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        connect(check, &QCheckBox::toggled, this, changed);
    else if (auto *list = qobject_cast<QComboBox *>(control))
        connect(list, &QComboBox::activated, this, changed);
}

void TCustomDataDlg::loadControls()
{
    // Controls are filled in bind order; a control of a kind not listed below is left as it is.
    m_loading = true;
    for (const auto &[control, column] : std::as_const(m_bindings)) {
        const QVariant value = m_record.value(column);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(value.toString());
        else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
            text->setPlainText(value.toString());
        else if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(value.toString());
        else if (auto *spin = qobject_cast<QSpinBox *>(control))
            spin->setValue(value.toInt());
        else if (auto *money = qobject_cast<QDoubleSpinBox *>(control))
            money->setValue(value.toDouble());
        else if (auto *date = qobject_cast<QDateEdit *>(control))
            date->setDate(value.toDate());
        else if (auto *check = qobject_cast<QCheckBox *>(control))
            check->setChecked(value.toBool());
        else if (auto *list = qobject_cast<QComboBox *>(control))
            selectListValue(list, value.toString());
    }
    m_loading = false;
}

void TCustomDataDlg::storeControls()
{
    for (const auto &[control, column] : std::as_const(m_bindings)) {
        // Columns the record lacks and disabled controls, including every field of a disabled
        // form, are skipped.
        if (!m_record.hasColumn(column) || !control->isEnabled())
            continue;
        QVariant value;
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // Read-only and unchanged texts are not written, so a column the user did not touch
            // keeps its stored value.
            if (edit->isReadOnly() || edit->text() == m_record.text(column))
                continue;
            value = edit->text();
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
            // The memo gives its lines with LF; the record keeps CR LF.
            const QString typed = text->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
            if (text->isReadOnly() || typed == m_record.text(column))
                continue;
            value = typed;
        } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
            value = spin->value();
        } else if (auto *money = qobject_cast<QDoubleSpinBox *>(control)) {
            value = money->value();
        } else if (auto *date = qobject_cast<QDateEdit *>(control)) {
            value = date->date();
        } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
            value = check->isChecked();
        } else if (auto *list = qobject_cast<QComboBox *>(control)) {
            // A list with no current entry gives an empty code; the code is compared to the record
            // as text.
            value = list->currentData().toString();
            if (value.toString() == m_record.text(column))
                continue;
        } else {
            continue; // labels only show
        }
        // Spin boxes, amounts, dates and check boxes are written only when their value differs
        // from the record's.
        if (value != m_record.value(column))
            m_record.setValue(column, value);
    }
}

TCustomDataDocDlg::TCustomDataDocDlg(QWidget *parent)
    : TCustomDataDlg(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"), parent)
{
    // dbStatus goes at position 0 of the button row, left of the stretch; the cast relies on the
    // QHBoxLayout the base constructor gave panButtons.
    dbStatus = new QLabel(panButtons);
    dbStatus->setObjectName(QStringLiteral("dbStatus"));
    static_cast<QHBoxLayout *>(panButtons->layout())->insertWidget(0, dbStatus);
    dbStatus->installEventFilter(this);
}

int TCustomDataDocDlg::NextDocNumber()
{
    // The number depends on account, class and date, so it is asked for after they are settled.
    return ::NextDocNumber(DocAccountID, DocClassCode, DocDate);
}

void TCustomDataDocDlg::InitNewRecord()
{
    DocumentContext context{DocAccountID, DocDate, DocClassCode};
    // The resolve may change the account and date; they are copied back before NextDocNumber,
    // which reads the fields, computes the number.
    ResolveDocumentContext(context);
    DocAccountID = qint32(context.accountId);
    DocDate = context.date;
    FillNewDocument(Dataset(), context, NextDocNumber());
}

void TCustomDataDocDlg::RecordLoaded()
{
    // The first call captures the plain title, so later loads replace the id instead of appending
    // another one.
    if (m_formCaption.isNull())
        m_formCaption = windowTitle();
    // Example: a title "Payment" and CurrentID 123 give "Payment (123)". In dmNew Execute does not
    // call this method.
    setWindowTitle(m_formCaption + QStringLiteral(" (") + QString::number(CurrentID) +
                   QLatin1Char(')'));
    dbStatus->setText(Dataset().text(QStringLiteral("Status")));
}

void TCustomDataDocDlg::CopyRecord()
{
    TCustomDataDlg::CopyRecord();
    // A copy with no date takes today, and one with no account takes the source row's account,
    // before the copy rules and a new number are applied.
    if (!DocDate.isValid())
        DocDate = QDate::currentDate();
    if (DocAccountID == 0)
        DocAccountID = Dataset().value(QStringLiteral("AccountID")).toInt();
    ApplyDocumentCopyRules(Dataset(), DocumentContext{DocAccountID, DocDate, DocClassCode},
                           NextDocNumber());
}

qint64 TCustomDataDocDlg::postRecord()
{
    // Runs inside SaveRecord's transaction, so the withdrawal is rolled back with a failed post.
    WithdrawFromSendQueue(Dataset());
    int taken = 0;
    const qint64 id = PostDocument(Dataset(), &taken);
    // A non-zero taken builds the notice that SaveRecord shows after the commit.
    if (taken)
        m_savedNotice =
            DocNumberTakenText(taken, Dataset().value(QStringLiteral("DocNumber")).toInt());
    return id;
}

bool TCustomDataDocDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Only a saved document (CurrentID not 0) has a history; the double-click is consumed.
    if (watched == dbStatus && event->type() == QEvent::MouseButtonDblClick && CurrentID != 0) {
        ShowDocumentHistory(CurrentID, this);
        return true;
    }
    return TCustomDataDlg::eventFilter(watched, event);
}

TpdAbstractDocument::TpdAbstractDocument(QWidget *parent)
    : TCustomDataDlg(QStringLiteral("SELECT * FROM [Documents] WHERE [ID]=:ID"), parent)
{
    setObjectName(QStringLiteral("TpdAbstractDocument"));
    setWindowTitle(QStringLiteral("Входящий документ"));
    bCancel->setText(QStringLiteral("Закрыть"));
    // The payer and the beneficiary side by side, the rest under them: the
    // whole document is seen on the smallest screen.
    auto *grid = new QGridLayout(panControls);
    auto *left = new QFormLayout;
    auto *right = new QFormLayout;
    auto *bottom = new QFormLayout;
    // Every field of the viewer is a read-only line edit bound to its column; party fields get
    // empty labels under their side's heading.
    const auto field = [this](QFormLayout *form, const QString &label, const QString &column) {
        auto *edit = new QLineEdit(panControls);
        edit->setObjectName(column);
        edit->setReadOnly(true);
        form->addRow(label, edit);
        bind(edit, column);
    };
    auto *title = new QLabel(panControls);
    title->setObjectName(QStringLiteral("Caption"));
    grid->addWidget(title, 0, 0, 1, 2);
    bind(title, QStringLiteral("Caption"));
    field(left, QStringLiteral("Номер"), QStringLiteral("DocNumber"));
    field(left, QStringLiteral("Дата"), QStringLiteral("TheDate"));
    field(right, QStringLiteral("Статус плательщика"), QStringLiteral("Stp"));
    field(right, QStringLiteral("Срок платежа"), QStringLiteral("PaySrok"));
    left->addRow(new QLabel(QStringLiteral("Плательщик"), panControls));
    for (const char *column : {"OriginatorINN", "OriginatorKPP", "Originator", "OriginatorAccount",
                               "OriginatorBankBIC", "OriginatorBankCA"})
        field(left, QString(), QString::fromLatin1(column));
    field(left, QStringLiteral("Банк плательщика"), QStringLiteral("OriginatorBank"));
    right->addRow(new QLabel(QStringLiteral("Получатель"), panControls));
    for (const char *column : {"BeneficiaryINN", "BeneficiaryKPP", "Beneficiary",
                               "BeneficiaryAccount", "BeneficiaryBankBIC", "BeneficiaryBankCA"})
        field(right, QString(), QString::fromLatin1(column));
    field(right, QStringLiteral("Банк получателя"), QStringLiteral("BeneficiaryBank"));
    field(bottom, QStringLiteral("Сумма"), QStringLiteral("Amount"));
    field(bottom, QStringLiteral("Очередность"), QStringLiteral("Queue"));
    field(bottom, QStringLiteral("Назначение платежа"), QStringLiteral("Details"));
    auto *tax = new QWidget(panControls);
    tax->setObjectName(QStringLiteral("Налоговая информация"));
    auto *taxRow = new QHBoxLayout(tax);
    taxRow->setContentsMargins(0, 0, 0, 0);
    // Seven fields, F104 through F110, each bound to the column named like its object name.
    for (int f = 104; f <= 110; ++f) {
        auto *edit = new QLineEdit(tax);
        edit->setObjectName(QStringLiteral("F%1").arg(f));
        taxRow->addWidget(edit);
        bind(edit, edit->objectName());
    }
    // The tax edits are not set read-only; disabling their container is what keeps them from
    // editing and from the first-field search.
    tax->setEnabled(false);
    bottom->addRow(QStringLiteral("Налоговая информация"), tax);
    grid->addLayout(left, 1, 0);
    grid->addLayout(right, 1, 1);
    grid->addLayout(bottom, 2, 0, 1, 2);
    setMinimumWidth(760);
}

bool ShowAbstractDocument(qint64 id, QWidget *parent)
{
    // Always view mode, so the dialog never saves and false is returned; id is this function's own
    // copy.
    TpdAbstractDocument dialog(parent);
    dialog.Execute(id, dmView);
    return false;
}

void ShowDocumentHistory(qint64 documentId, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TdgDocEvents"));
    dialog.setWindowTitle(QStringLiteral("История движения документа"));
    auto *tools = new QToolBar(&dialog);
    QAction *close = tools->addAction(QStringLiteral("Закрыть"));
    close->setToolTip(QStringLiteral("Закрыть окно"));
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::accept);
    auto *rows = new RowModel(&dialog);
    // Rows of v_DocEvents for the one document; each column's caption comes from the name of the
    // field behind it.
    rows->load(QStringLiteral("SELECT * FROM [v_DocEvents] WHERE [#DocumentID]=") +
               IntToText(documentId));
    for (int c = 0; c < rows->columnCount(); ++c)
        rows->setHeaderData(c, Qt::Horizontal,
                            DefaultColumnCaption(QStringLiteral("v_DocEvents"),
                                                 rows->fields()[size_t(rows->fieldOfColumn(c))].name));
    auto *grid = new QTableView(&dialog);
    grid->setObjectName(QStringLiteral("DataGrid"));
    grid->setModel(rows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    // Every status and time whole; the window as wide as they need.
    grid->resizeColumnsToContents();
    // The width is the frame, 24 pixels of slack and every column's content width, bounded to
    // 560-1000: columns of 400 give 560, of 1200 give 1000.
    int width = grid->frameWidth() * 2 + 24;
    for (int c = 0; c < rows->columnCount(); ++c)
        width += grid->columnWidth(c);
    dialog.resize(qBound(560, width, 1000), 340);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть"), &dialog);
    QObject::connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(tools);
    layout->addWidget(grid, 1);
    layout->addWidget(closeButton, 0, Qt::AlignRight);

    // The column widths are kept like every grid's.
    UserSettings settings;
    const QString key = FormsKey(dialog.objectName()) + QStringLiteral("/Columns");
    const QByteArray state = settings.value(key).toByteArray();
    // Saved widths, when any, replace the widths sized to contents; a first opening keeps the
    // content widths.
    if (!state.isEmpty())
        grid->horizontalHeader()->restoreState(state);
    dialog.exec();
    // The header state is saved however the window was closed.
    settings.setValue(key, grid->horizontalHeader()->saveState());
}


