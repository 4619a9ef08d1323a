// Takes pictures of the program's windows on a demo installation, for a
// person to look at: taliron-screenshots OUTPUT_FOLDER (run under Xvfb).
#include "app/Installation.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/MainMenu.h"
#include "app/ui/PlugSet.h"
#include "modules/ui/CustDataPlug.h"
#include "app/ui/dg_Login.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/ui/pd_V138.h"
#include "exchange/ui/dg_Tablo.h"

#include <QApplication>
#include <QLocale>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

void settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

bool save(QWidget *widget, const QString &path)
{
    settle();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QTemporaryDir dir;
    // A user who never ran the program: window settings go to the run's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString db = dir.filePath(QStringLiteral("taliron.db"));
    CreateInstallation(db, QStringLiteral("Admin"), QStringLiteral("demo"), DefaultSeedFolders());
    InstallModuleCatalogue();

    bool ok = true;
    {
        TdgLogin login({db});
        login.setUserName(QStringLiteral("Admin"));
        login.setPassword(QStringLiteral("demo"));
        login.show();
        ok &= save(&login, out + QStringLiteral("/login.png"));
    }

    TData &data = TData::instance();
    data.OpenDatabase(db);
    data.login().CurrentUser = QStringLiteral("Admin");
    data.CheckUser(QStringLiteral("Admin"), QStringLiteral("demo"));
    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО \"Ромашка\""));
    ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([Title]) VALUES ('Платеж No.15')"));
    ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES "
                           "('40702810900000002851'),('40702840100000002852')"));
    const QDate today = QDate::currentDate();
    const char16_t *payees[] = {u"ООО \"Вектор\"", u"ИП Сидоров А.А.", u"УФК по г. Москве (ИФНС № 15)",
                                u"ПАО \"Энергосбыт\"", u"ООО \"Ромашка\""};
    for (int i = 0; i < 14; ++i) {
        const bool incoming = i % 4 == 3;
        ExecSQL(QStringLiteral("INSERT INTO [Documents] ([AccountID],[DocClass],[Direction],[Sign],"
                               "[DocNumber],[TheDate],[Caption],[Originator],[Beneficiary],[Amount],"
                               "[Currency],[Status],[IconName],[Color],[Details]) VALUES "
                               "(1,101,%1,%2,%3,%4,'ПЛАТЕЖНОЕ ПОРУЧЕНИЕ','ООО \"Ромашка\"',%5,%6,"
                               "'RUR',%7,%8,%9,'Оплата по счету № %3')")
                    .arg(incoming ? 1 : 0)
                    .arg(incoming ? 1 : -1)
                    .arg(100 + i)
                    .arg(DateToSQL(today.addDays(-i)))
                    .arg(QuotedStr(QString::fromUtf16(payees[i % 5])))
                    .arg(1250.5 * (i + 1), 0, 'f', 2)
                    .arg(QuotedStr(i < 3 ? QStringLiteral("Новый")
                                         : i < 6 ? QStringLiteral("На отправку")
                                                 : QStringLiteral("Проведен")))
                    .arg(i < 3 ? QStringLiteral("NULL") : i < 6 ? QStringLiteral("'SENT'") : QStringLiteral("'OK'"))
                    .arg(incoming ? 9145227 : i >= 6 ? 3487029 : 0));
    }
    {
        TMainForm form;
        form.show();
        if (QScreen *screen = QApplication::primaryScreen())
            form.setGeometry(screen->availableGeometry());
        form.findChild<QDockWidget *>(QStringLiteral("twLog"))->show();
        form.AddLogLine(QStringLiteral(">>Соединение с банком"));
        ok &= save(&form, out + QStringLiteral("/main-window.png"));

        form.StartButtonToggled(true);
        if (form.StartMenu()->isVisible())
            ok &= save(form.StartMenu(), out + QStringLiteral("/start-menu.png"));
        form.StartMenu()->hide();

        form.OpenModule(10, QStringLiteral("Документы"), QStringLiteral("40702810900000002851"));
        if (auto *documents = qobject_cast<TCustomDataPlugin *>(form.CurrentModule())) {
            documents->chDateBeg()->click();
            documents->calDateBeg()->setDate(today.addDays(-30));
        }
        ok &= save(&form, out + QStringLiteral("/documents-list.png"));
        form.CloseModule();

        {
            // A certificate of supporting documents with three rows and a note.
            ExecSQL(QStringLiteral("INSERT INTO v138_spd (CLIENTNAME,Ps,TheDate,Status) VALUES "
                                   "('ООО \"Ромашка\"','12090001/1481/0000/2/1',") +
                    DateToSQL(today) + QStringLiteral(",'Новый')"));
            ExecSQL(QStringLiteral(
                "INSERT INTO v138_spdrows (docID,nrow,docnumber,docdate,doccode,amountcurrency,"
                "amount,contractcurrency,contractamount,supplycode,countrycode) VALUES "
                "(1,1,'10130010/050324/0001234',#03/05/2024#,'01_3','840','15000.00','840',"
                "'15000.00','1','276'),"
                "(1,2,'10130010/120324/0002345',#03/12/2024#,'01_3','978','8200.50','840',"
                "'8890.10','1','276'),"
                "(1,3,'АКТ-17',#03/20/2024#,'02_3','840','1250.00','840','1250.00','2','276')"));
            ExecSQL(QStringLiteral("INSERT INTO v138_spdnotes (docID,nrow,note) VALUES "
                                   "(1,1,'Поставка по спецификации № 3 к контракту')"));
            TpdV138_spd certificate(&form);
            QTimer::singleShot(0, [&] {
                ok &= save(&certificate, out + QStringLiteral("/certificate-spd.png"));
                certificate.reject();
            });
            qint64 id = 1;
            certificate.Execute(id, dmEdit);
        }

        TdgTablo board(QStringLiteral("Вы действительно хотите выйти из TALIRON ?"),
                       QStringLiteral("Выход"), 0, true, &form);
        board.show();
        ok &= save(&board, out + QStringLiteral("/exit-question.png"));
    }
    data.CloseDatabase();
    return ok ? 0 : 1;
}
