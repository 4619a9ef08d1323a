/*
 * Edits a payment record's payer status and budget fields 104 to 110 in place, and provides the
 * tree picker for budget classification codes. The code lists are filled from tables F101, F106
 * and F110, each with an empty first entry. The dialog loads the record into its controls on first
 * show and writes changed values back in done. The F104 edit shows the matching description,
 * refreshed when focus leaves it or when a code is picked through SelectF104 and TdgSelectF104.
 */
#include "documents/ui/dg_Tax.h"

#include "widgets/CommandRunner.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DataRecord.h"
#include "documents/ui/CustDDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kListRows = 20;
constexpr int kListWidth = 500;

// The list is filled from sql when created. It shows up to 20 rows, sizes itself for about 30
// characters, and opens a popup at least 500 pixels wide.
QComboBox *codeList(QWidget *parent, const QString &name, const QString &sql)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    FillCodeList(list, sql);
    list->setMaxVisibleItems(kListRows);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(30);
    list->view()->setMinimumWidth(kListWidth);
    return list;
}

QString labelText(const char16_t *text)
{
    // The captions are written with \r between lines.
    return QString::fromUtf16(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString f104Description(const QString &code)
{
    return ScalarText(QStringLiteral("SELECT [Description] FROM [F104] WHERE [CODE]=") +
                      QuotedStr(code));
}

} // namespace

// Index 0 is always an empty entry with an empty code, which stands for no code and is what
// Backspace selects. Each row then adds its code, two blanks and its Description, with the code as
// item data: code 01 described as X shows as "01  X" with data 01.
void FillCodeList(QComboBox *list, const QString &sql, const QString &codeColumn)
{
    list->clear();
    list->addItem(QString(), QString());
    const auto rows = OpenQuery(sql);
    for (rows->first(); !rows->eof(); rows->next()) {
        const QString code = rows->value(codeColumn).toString();
        list->addItem(code + QStringLiteral("  ") +
                          rows->value(QStringLiteral("Description")).toString(),
                      code);
    }
}

TdgTax::TdgTax(DataRecord &record, QWidget *parent) : QDialog(parent), m_record(record)
{
    setObjectName(QStringLiteral("TdgTax"));
    setWindowTitle(QStringLiteral("Налоговая информация"));
    auto *form = new QFormLayout;
    lcbCodeStp = codeList(this, QStringLiteral("lcbCodeStp"),
                          QStringLiteral("SELECT * FROM [F101] WHERE [Code]<>''"));
    lcbCodeStp->setToolTip(QStringLiteral("Статус плательщика"));
    form->addRow(QStringLiteral("Статус плательщика"), lcbCodeStp);

    eF104 = new QLineEdit(this);
    eF104->setObjectName(QStringLiteral("eF104"));
    QAction *pick = eF104->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                     QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("eF104Button"));
    pick->setToolTip(QStringLiteral("Выбор кода бюджетной классификации"));
    // The icon opens the code tree. Focus leaving the edit is caught in eventFilter to refresh the
    // description.
    connect(pick, &QAction::triggered, this,
            CommandSlot(this, &TdgTax::eF104ButtonClick));
    eF104->installEventFilter(this);
    lF104Description = new QLabel(this);
    lF104Description->setObjectName(QStringLiteral("lF104Description"));
    lF104Description->setWordWrap(true);
    // A budget code's meaning runs to three lines; they are kept whole.
    lF104Description->setMinimumHeight(lF104Description->fontMetrics().lineSpacing() * 3 + 4);
    lF104Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *f104 = new QVBoxLayout;
    f104->addWidget(eF104);
    f104->addWidget(lF104Description);
    form->addRow(labelText(u"(104):\rКод бюджетной\rклассификации"), f104);

    // Each call adds a labelled line edit to the form, so the form rows follow the order of the
    // calls below.
    const auto edit = [this, form](const char *name, const char16_t *label) {
        auto *line = new QLineEdit(this);
        line->setObjectName(QString::fromLatin1(name));
        form->addRow(labelText(label), line);
        return line;
    };
    eF105 = edit("eF105", u"(105):\rКод ОКТМО");
    cb106 = codeList(this, QStringLiteral("cb106"), QStringLiteral("SELECT * FROM [F106]"));
    form->addRow(labelText(u"(106):\rОснование\rплатежа"), cb106);
    eF107 = edit("eF107", u"(107):\rНалоговый период");
    eF108 = edit("eF108", u"(108):\rНомер документа");
    eF109 = edit("eF109", u"(109):\rДата документа");
    cb110 = codeList(this, QStringLiteral("cb110"), QStringLiteral("SELECT * FROM [F110]"));
    form->addRow(labelText(u"(110):\rТип\rплатежа"), cb110);
    // These lists are filtered so that Backspace in any of them can empty it.
    for (QComboBox *list : {lcbCodeStp, cb106, cb110})
        list->installEventFilter(this);

    // There is only an OK button. Escape still closes the dialog through reject, and done writes
    // the values back either way.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(kListWidth + 160);
}

void TdgTax::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_prepared makes loading run only on the first show, so showing the dialog again does not
    // overwrite what was typed.
    if (m_prepared)
        return;
    m_prepared = true;
    // In edit mode, a blank payer status defaults to 01 and a blank F105 to the client.okato
    // setting. Both are written to the record first, so the controls below read them like any
    // other value.
    if (m_record.isEditing()) {
        if (m_record.text(QStringLiteral("Stp")).trimmed().isEmpty())
            m_record.setValue(QStringLiteral("Stp"), QStringLiteral("01"));
        if (m_record.text(QStringLiteral("F105")).trimmed().isEmpty())
            m_record.setValue(QStringLiteral("F105"), GetSetting(QStringLiteral("client.okato")));
    }
    selectListValue(lcbCodeStp, m_record.text(QStringLiteral("Stp")));
    eF104->setText(m_record.text(QStringLiteral("F104")));
    eF104Exit();
    eF105->setText(m_record.text(QStringLiteral("F105")));
    selectListValue(cb106, m_record.text(QStringLiteral("F106")));
    eF107->setText(m_record.text(QStringLiteral("F107")));
    eF108->setText(m_record.text(QStringLiteral("F108")));
    eF109->setText(m_record.text(QStringLiteral("F109")));
    selectListValue(cb110, m_record.text(QStringLiteral("F110")));
}

void TdgTax::done(int result)
{
    // The dialog edits the record itself: whatever way it closes, the values
    // shown are the record's.
    if (m_record.isEditing()) {
        // A column is written only when its value differs from the record's, so closing without
        // changes leaves the record untouched. The list columns take the selected item's code, not
        // its text.
        const auto store = [this](const char *column, const QString &value) {
            const QString name = QString::fromLatin1(column);
            if (value != m_record.text(name))
                m_record.setValue(name, value);
        };
        store("Stp", lcbCodeStp->currentData().toString());
        store("F104", eF104->text());
        store("F105", eF105->text());
        store("F106", cb106->currentData().toString());
        store("F107", eF107->text());
        store("F108", eF108->text());
        store("F109", eF109->text());
        store("F110", cb110->currentData().toString());
    }
    QDialog::done(result);
}

void TdgTax::eF104Exit()
{
    // The label changes when the code is found, or when the edit is blank (which clears it). An
    // unknown code leaves the last description in place.
    const QString description = f104Description(eF104->text().trimmed());
    if (!description.isEmpty() || eF104->text().trimmed().isEmpty())
        lF104Description->setText(description);
}

void TdgTax::eF104ButtonClick()
{
    // The current code is passed so that the tree opens on it. Cancelling leaves the edit as it
    // was.
    QString code = eF104->text().trimmed();
    if (!SelectF104(code, this))
        return;
    eF104->setText(code);
    eF104Exit();
}

bool TdgTax::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eF104 && event->type() == QEvent::FocusOut)
        eF104Exit();
    // Backspace empties a code list.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace) {
        // eF104 passes through here too, but only combo boxes are emptied. Backspace in a line
        // edit goes on to the edit.
        if (auto *list = qobject_cast<QComboBox *>(watched)) {
            list->setCurrentIndex(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The result of exec is ignored, because done has already written the controls back to the record
// when it is being edited.
void EditTaxFields(DataRecord &record, QWidget *parent)
{
    TdgTax dialog(record, parent);
    dialog.exec();
}

TdgSelectF104::TdgSelectF104(const QString &code, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgSelectF104"));
    setWindowTitle(QStringLiteral("Выбор элемента"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(640, 480);

    // Nodes first, then each under its parent (parents may come later).
    QHash<qint64, QTreeWidgetItem *> nodes;
    // Holds each row's ID with its OwnerID, in query order, for the second pass.
    QList<QPair<qint64, qint64>> links;
    const auto rows = OpenQuery(QStringLiteral("SELECT * FROM [V_F104] ORDER BY [ID]"));
    for (rows->first(); !rows->eof(); rows->next()) {
        const qint64 id = rows->value(QStringLiteral("ID")).toLongLong();
        auto *item =
            new QTreeWidgetItem(QStringList(rows->value(QStringLiteral("Description")).toString()));
        // The ID is stored on the item so that SelectedCode can map the item back to its F104 row.
        item->setData(0, Qt::UserRole, id);
        nodes.insert(id, item);
        links.append({id, rows->value(QStringLiteral("OwnerID")).toLongLong()});
    }
    // The main window's picture "OPEN FOLDER" from the gallery of pictures.
    QPixmap picture;
    const auto gallery =
        OpenQuery(QStringLiteral("SELECT [DATA] FROM [Gallery] WHERE [Name]='OPEN FOLDER'"));
    if (!gallery->eof())
        picture.loadFromData(gallery->value(0).toByteArray());
    // With no Gallery row, or with data that does not load, the standard open-folder icon is used.
    const QIcon folder =
        picture.isNull() ? style()->standardIcon(QStyle::SP_DirOpenIcon) : QIcon(picture);
    for (const auto &[id, owner] : std::as_const(links)) {
        // A row that owns itself, or whose owner is not among the rows, becomes a top-level
        // folder. ID 5 owned by 5 is top-level, and ID 7 owned by 5 goes under it.
        QTreeWidgetItem *parentItem = owner != id ? nodes.value(owner) : nullptr;
        if (parentItem) {
            parentItem->addChild(nodes.value(id));
        } else {
            nodes.value(id)->setIcon(0, folder);
            m_tree->addTopLevelItem(nodes.value(id));
        }
    }
    // The given code's ID selects and reveals its node. A code with no matching node leaves no
    // current item.
    const qint64 current =
        ScalarInt(QStringLiteral("SELECT ID FROM [F104] WHERE [CODE]=") + QuotedStr(code));
    if (QTreeWidgetItem *item = nodes.value(current)) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
    // A double-click accepts only when an item is current.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_tree->currentItem())
            accept();
    });
}

QString TdgSelectF104::SelectedCode() const
{
    // No current item gives an empty code. Otherwise the item's stored ID is looked up in F104.
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return {};
    return ScalarText(QStringLiteral("SELECT [CODE] FROM [F104] WHERE [ID]=") +
                      IntToText(item->data(0, Qt::UserRole).toLongLong()));
}

// code is replaced only on accept. On cancel it keeps the caller's value and false is returned.
bool SelectF104(QString &code, QWidget *parent)
{
    TdgSelectF104 dialog(code, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    code = dialog.SelectedCode();
    return true;
}
