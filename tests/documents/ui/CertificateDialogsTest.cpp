// The certificate editors run offscreen: rows typed out of order, Cancel,
// copies, the grid navigators and the cell editors.
#include "app/Installation.h"
#include "app/MainData.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DataRecord.h"
#include "documents/ui/pd_V138.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Runs the step on the certificate editor once it shows.
void whenShown(const std::function<void(TpdV138 *)> &step)
{
    // The timer fires only once the event loop runs, which happens inside the modal dialog's exec,
    // so the step must be armed before Execute is called. A failing ASSERT_NE returns only from
    // this lambda.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<TpdV138 *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

// Types a row into the grid as the user does: append, values, post.
void typeRow(TCertificateGrid *grid, const QList<QPair<QString, QVariant>> &values)
{
    // Navigator actions are looked up by the grid's object name plus a suffix, e.g. "grRows" +
    // "Append" gives "grRowsAppend".
    grid->navigator()
        ->findChild<QAction *>(grid->objectName() + QStringLiteral("Append"))
        ->trigger();
    TCertificateDetailModel *model = grid->model();
    // Values go into the row being edited, matched by column name; a name with no such column is
    // passed over without a failure.
    const int row = model->editRow();
    for (const auto &[name, value] : values) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->columns()[c].name == name)
                model->setData(model->index(row, c), value, Qt::EditRole);
    }
    // Post commits the edited row to the grid's model, as the navigator button does.
    grid->navigator()->findChild<QAction *>(grid->objectName() + QStringLiteral("Post"))->trigger();
}

// The values of a one-column query as a list, in the order the query returns them.
QStringList stored(const QString &sql)
{
    QStringList values;
    FillTextList(values, sql);
    return values;
}

class CertificateDialogs : public ::testing::Test
{
protected:
    // The client's name is set and the pool reloaded before a dialog opens, so new headers take
    // CLIENTNAME from it.
    void SetUp() override
    {
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
        LoadSettingsPool();
    }
    // Rows 1, 2 and a note, stored as a new certificate through the editor.
    qint64 newCertificate()
    {
        qint64 id = 0;
        whenShown([](TpdV138 *d) {
            // Ampersand and quotes check that Ps is stored as typed.
            d->findChild<QLineEdit *>(QStringLiteral("Ps"))->setText(QStringLiteral("A&B \"1\""));
            typeRow(d->rowsGrid(), {{QStringLiteral("nrow"), 3},
                                    {QStringLiteral("docnumber"), QStringLiteral("C")}});
            typeRow(d->rowsGrid(), {{QStringLiteral("nrow"), 1},
                                    {QStringLiteral("docnumber"), QStringLiteral("A")},
                                    {QStringLiteral("docdate"), QDate(2024, 3, 5)}});
            typeRow(d->rowsGrid(), {{QStringLiteral("nrow"), 2},
                                    {QStringLiteral("docnumber"), QStringLiteral("B")}});
            typeRow(d->notesGrid(), {{QStringLiteral("nrow"), 1},
                                     {QStringLiteral("note"), QStringLiteral("примечание")}});
            d->bOK->click();
        });
        TpdV138_spd dialog;
        // Execute returns true on OK and writes the new certificate's id into id.
        EXPECT_TRUE(dialog.Execute(id, dmNew));
        return id;
    }

    // Built before SetUp runs, so the settings written there go into this installation.
    TestInstallation installation{DefaultSeedFolders()};
};

} // namespace

TEST_F(CertificateDialogs, NewCertificateStoresRowsByNumberAndCancelKeepsThem)
{
    const qint64 id = newCertificate();
    ASSERT_GT(id, 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT docnumber FROM v138_spdrows ORDER BY id")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    const auto header =
        OpenQuery(QStringLiteral("SELECT * FROM v138_spd WHERE ID=") + IntToText(id));
    EXPECT_EQ(header->field(QStringLiteral("CLIENTNAME")).asString(),
              QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(header->field(QStringLiteral("Ps")).asString(), QStringLiteral("A&B \"1\""));
    EXPECT_EQ(header->field(QStringLiteral("Status")).asString(), QStringLiteral("Новый"));
    // A new certificate is dated today and starts as «Новый».
    EXPECT_EQ(header->field(QStringLiteral("TheDate")).asDateTime().date(), QDate::currentDate());

    // Cancel after deleting a row and changing the notes: the stored ones stay.
    qint64 edited = id;
    whenShown([](TpdV138 *d) {
        TCertificateGrid *rows = d->rowsGrid();
        EXPECT_EQ(rows->model()->rowCount(), 3);
        // Column 2 of row 0 shows A's date as 05.03.2024, so the rows load by number and dates
        // display as dd.MM.yyyy.
        EXPECT_EQ(rows->model()->data(rows->model()->index(0, 2), Qt::DisplayRole).toString(),
                  QStringLiteral("05.03.2024"));
        // Deletes row A and adds a second note, then cancels, so neither change may reach the
        // database.
        rows->view()->setCurrentIndex(rows->model()->index(0, 1));
        rows->navigator()->findChild<QAction *>(QStringLiteral("grRowsDelete"))->trigger();
        EXPECT_EQ(rows->model()->rowCount(), 2);
        typeRow(d->notesGrid(), {{QStringLiteral("nrow"), 2}});
        d->bCancel->click();
    });
    TpdV138_spd cancelled;
    // Cancel makes Execute return false; the three rows and the single note are unchanged.
    EXPECT_FALSE(cancelled.Execute(edited, dmEdit));
    EXPECT_EQ(stored(QStringLiteral("SELECT docnumber FROM v138_spdrows ORDER BY id")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spdnotes")), 1);

    // OK after the same change rewrites them.
    whenShown([](TpdV138 *d) {
        TCertificateGrid *rows = d->rowsGrid();
        rows->view()->setCurrentIndex(rows->model()->index(0, 1));
        // The same deletion, this time confirmed, so only B and C remain.
        rows->navigator()->findChild<QAction *>(QStringLiteral("grRowsDelete"))->trigger();
        d->bOK->click();
    });
    TpdV138_spd confirmed;
    EXPECT_TRUE(confirmed.Execute(edited, dmEdit));
    EXPECT_EQ(edited, id);
    EXPECT_EQ(stored(QStringLiteral("SELECT docnumber FROM v138_spdrows ORDER BY id")),
              (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(CertificateDialogs, ACopyTakesTheRowsAndNotes)
{
    const qint64 id = newCertificate();
    // Marks the source as answered by the bank; the copy must not carry that answer or status.
    ExecSQL(QStringLiteral("UPDATE v138_spd SET BANKRE1='принято', IconName='OK', "
                           "Status='Принято банком' WHERE ID=") +
            IntToText(id));
    // Execute takes the source id in and hands back the copy's id.
    qint64 copy = id;
    whenShown([](TpdV138 *d) {
        EXPECT_EQ(d->rowsGrid()->model()->rowCount(), 3);
        EXPECT_TRUE(d->findChild<QLineEdit *>(QStringLiteral("BANKRE1"))->text().isEmpty());
        d->bOK->click();
    });
    TpdV138_spd dialog;
    EXPECT_TRUE(dialog.Execute(copy, dmCopy));
    ASSERT_NE(copy, id);
    // The copy has its own rows under its own docID, in the same numbered order A, B, C.
    EXPECT_EQ(stored(QStringLiteral("SELECT docnumber FROM v138_spdrows WHERE docID=") +
                     IntToText(copy) + QStringLiteral(" ORDER BY nrow")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spdnotes WHERE docID=") +
                        IntToText(copy)),
              1);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Status FROM v138_spd WHERE ID=") + IntToText(copy)),
              QStringLiteral("Новый"));
    // The source keeps its three rows after being copied.
    EXPECT_EQ(
        ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spdrows WHERE docID=") + IntToText(id)),
        3);
}

TEST_F(CertificateDialogs, NavigatorCancelAndTheCellEditors)
{
    // Built without Execute, so the grids start empty and nothing is stored.
    TpdV138_svo dialog;
    TCertificateGrid *rows = dialog.rowsGrid();
    TCertificateDetailModel *model = rows->model();
    typeRow(rows, {{QStringLiteral("nrow"), 1}, {QStringLiteral("amount"), -1234567.5}});
    // Column 7 is the amount; the grid shows it through CertificateMoneyText.
    EXPECT_EQ(model->data(model->index(0, 7), Qt::DisplayRole).toString(),
              CertificateMoneyText(-1234567.5));
    // The program's money format, whatever the system's language.
    EXPECT_EQ(CertificateMoneyText(-1234567.5), QStringLiteral("-1 234 567.50"));

    // Cancel drops an appended row and restores an edited one.
    rows->appendRow();
    // appendRow adds a second row, and cancelRow removes it again.
    EXPECT_EQ(model->rowCount(), 2);
    rows->cancelRow();
    EXPECT_EQ(model->rowCount(), 1);
    // Row 0 had no text in column 1, so cancelling the edit brings back the empty value.
    model->setData(model->index(0, 1), QStringLiteral("изменено"), Qt::EditRole);
    rows->cancelRow();
    EXPECT_TRUE(model->data(model->index(0, 1), Qt::DisplayRole).toString().isEmpty());

    // The currency-operations rows table keeps no document code: not typed into.
    EXPECT_FALSE(model->flags(model->index(0, 3)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(0, 4)).testFlag(Qt::ItemIsEditable));
    // Text is cut to the column's length; the editors follow the column types.
    model->setData(model->index(0, 4), QStringLiteral("1234567"), Qt::EditRole); // vocode, 5
    // Seven characters typed into the five-character vocode column keep the first five: "12345".
    EXPECT_EQ(model->data(model->index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("12345"));
    rows->view()->setCurrentIndex(model->index(0, 2));
    rows->view()->edit(model->index(0, 2));
    // A date column opens a QDateEdit, and column 6 a QLineEdit; postPending then commits the open
    // editor.
    EXPECT_NE(rows->view()->findChild<QDateEdit *>(), nullptr);
    rows->view()->setCurrentIndex(model->index(0, 6));
    rows->view()->edit(model->index(0, 6));
    auto *line = rows->view()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    rows->postPending();

    // The header of column 1 is its full caption, not the field name.
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("уведомление, распоряжение, расчетный или иной документ"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lbHeading"))->text(),
              QStringLiteral("СВЕДЕНИЯ О ВАЛЮТНЫХ ОПЕРАЦИЯХ"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Справка о подтверждающих документах"));
    // The caption bands paint over the grid's columns.
    dialog.show();
    // Showing and grabbing the dialog makes it paint, so the caption-band painting runs; no pixel
    // is checked.
    EXPECT_FALSE(dialog.grab().isNull());
}

TEST_F(CertificateDialogs, AnOptionalDatePassedOverStaysEmpty)
{
    whenShown([](TpdV138 *d) {
        TCertificateGrid *rows = d->rowsGrid();
        // A new row whose optional date cell is then driven through the delegate as a view would
        // drive it.
        rows->navigator()->findChild<QAction *>(QStringLiteral("grRowsAppend"))->trigger();
        QAbstractItemModel *model = rows->model();
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c) {
            // The column is found by the start of its header caption rather than by a fixed index.
            if (model->headerData(c, Qt::Horizontal).toString().startsWith(QStringLiteral("ожид")))
                column = c;
        }
        ASSERT_GE(column, 0);
        const QModelIndex cell = model->index(model->rowCount() - 1, column);
        QAbstractItemDelegate *delegate = rows->view()->itemDelegate();
        // Tabbing through the cell opens its editor and commits it unchanged.
        QWidget *editor = delegate->createEditor(rows->view()->viewport(), {}, cell);
        delegate->setEditorData(editor, cell);
        delegate->setModelData(editor, model, cell);
        EXPECT_TRUE(model->data(cell, Qt::DisplayRole).toString().isEmpty());
        // A date the user sets is stored, and the editor is as high as a row.
        qobject_cast<QDateEdit *>(editor)->setDate(QDate(2026, 6, 30));
        // A date the user set is stored and shown as 30.06.2026.
        delegate->setModelData(editor, model, cell);
        EXPECT_EQ(model->data(cell, Qt::DisplayRole).toString(), QStringLiteral("30.06.2026"));
        EXPECT_LE(editor->sizeHint().height(), rows->view()->verticalHeader()->defaultSectionSize());
        // The editor was created by hand, not opened by the view, so the test deletes it.
        delete editor;
        d->bCancel->click();
    });
    TpdV138_spd dialog;
    qint64 id = 0;
    // The return value is ignored; the armed step only cancels the dialog.
    dialog.Execute(id, dmNew);
}
