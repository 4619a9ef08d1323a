// Takes pictures of the program's windows on a demo installation, for a
// person to look at: taliron-screenshots OUTPUT_FOLDER (run under Xvfb).
#include "app/Installation.h"
#include "app/MainData.h"
#include "app/ui/AppLook.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Main.h"
#include "app/ui/MainMenu.h"
#include "app/ui/PlugSet.h"
#include "app/ui/dg_Settings.h"
#include "modules/ui/CustDataPlug.h"
#include "modules/ui/CustDBPlug.h"
#include "app/ui/dg_Login.h"
#include "app/ui/dg_NewDatabase.h"
#include <QLineEdit>
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/ui/dg_Beneficiary.h"
#include "documents/ui/dg_Tax.h"
#include "documents/ui/pd_Payment.h"
#include "documents/ui/pd_V138.h"
#include "exchange/ui/dg_Smscode.h"
#include "widgets/dg_Tablo.h"
#include "data/Codepage.h"
#include "exchange/TransportService.h"
#include "webbank/VrlKey.h"
#include "webbank/VrlKeyPair.h"
#include "webbank/ui/dg_Vrlkey.h"
#include "webbank/ui/pi_Vireline.h"
#include "documents/ui/pd_Currency.h"
#include "modules/ui/dg_AccountChart.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QComboBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

void settle()
{
    // Ten passes let layouts, deferred shows and paints run before a widget is grabbed.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

bool save(QWidget *widget, const QString &path)
{
    settle();
    // grab() renders the widget into a pixmap; the printed line tells the person running the tool
    // which pictures were written and which failed.
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    // Returned so callers can fold every result into ok and main can exit with 1.
    return ok;
}

// The internet-bank windows against a taliron-banksim of the run that
// knows the demo client and its access key.
bool shootVireline(TMainForm &form, const QString &out, const QString &folder)
{
    // The per-user key pair goes to the run's folder.
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/config")).toUtf8());
    QFile ini(folder + QStringLiteral("/bank.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // The simulator's setup: one client with a login, password and two accounts, the first with an
    // opening balance; the same client number is set as a setting below.
    ini.write("[bank]\nname=Bank\nbic=044525999\ncorr_account=30101810400000000999\n"
              "execute_delay_ms=0\n\n[client_1]\nnetuid=demo\nnetpass=demo-password\n"
              "number=0001\nname=Romashka\ninn=7701234567\nkpp=770101001\n"
              "accounts=40702810900000002851:1250000.00, 40702840100000002852:0\n");
    ini.close();
    QProcess bank;
    // The simulator is looked for one folder above this program's; listening on port 0 lets the
    // system choose a free port.
    bank.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../taliron-banksim"),
               {QStringLiteral("--config"), ini.fileName(), QStringLiteral("--state"),
                folder + QStringLiteral("/bank.db"), QStringLiteral("--listen"),
                QStringLiteral("127.0.0.1:0")});
    // Either wait timing out ends the Vireline shots as failed.
    if (!bank.waitForStarted(10000) || !bank.waitForReadyRead(10000))
        return false;
    const QByteArray line = bank.readLine().trimmed();
    // The port is whatever follows the last ':' of the simulator's first output line, e.g. a line
    // ending ":41234" gives "41234".
    const QByteArray port = line.mid(line.lastIndexOf(':') + 1);
    // Points the program at the simulator just started, so the later connect reaches it.
    SetSetting(QStringLiteral("taliron.server"), QStringLiteral("127.0.0.1:") + QString::fromLatin1(port));
    SetSetting(QStringLiteral("client.number"), QStringLiteral("0001"));

    bool ok = true;
    {
        // The key dialog lives in its own block and is destroyed before the key file is exported
        // below.
        TdgVrlkey keys(&form);
        keys.show();
        keys.findChild<QPushButton *>(QStringLiteral("but2"))->click();
        ok &= save(&keys, out + QStringLiteral("/vireline-keys.png"));
    }
    const KeyFileFields ids = NewKeyFields();
    const KeyBlocks blocks = ExportKeyBlocks();
    const QString keyFile = folder + QLatin1Char('/') + KeyFileName(ids.uid);
    // The key file goes into the run's folder under the name KeyFileName gives for the new uid,
    // and vrl.filename points the program at it.
    SaveKeyFile(keyFile, CurrentKeyFields(ids.uid, ids.net), blocks.privateBlock);
    SetSetting(QStringLiteral("vrl.filename"), keyFile);
    // The bank registers the key as if the exchange had carried its message.
    taliron750Soap soap{QUrl(ServiceEndpoint())};
    // The key message carries the public block, converted with toCp1251 and then base64-encoded
    // before it is sent.
    soap.taliron750_write(QStringLiteral("demo"), QStringLiteral("demo-password"), QString(),
                          QString(),
                          QString::fromLatin1(toCp1251(KeyMessage(CurrentKeyFields(ids.uid, ids.net),
                                                                  blocks.publicBlock))
                                                  .toBase64()));
    // Two credits, so the statement has rows.
    const char *credits[][3] = {{"15320.00", "12", "ООО \"Вектор\""},
                                {"4800.50", "37", "ИП Сидоров А.А."}};
    HttpClient http;
    for (const auto &credit : credits) {
        // Amounts go in unquoted as JSON numbers; quotes in the payer name are escaped so the JSON
        // string stays whole.
        const QByteArray body =
            QByteArrayLiteral("{\"account\":\"40702810900000002851\",\"amount\":") + credit[0] +
            QByteArrayLiteral(",\"docnumber\":\"") + credit[1] +
            QByteArrayLiteral("\",\"details\":\"Оплата по договору\",\"payer_name\":\"") +
            QByteArray(credit[2]).replace("\"", "\\\"") + QByteArrayLiteral("\"}");
        // Replies are not read; a rejected credit only shows up as an emptier statement.
        http.post(QUrl(QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port) +
                       QStringLiteral("/sim/credit")),
                  body, {QByteArrayLiteral("Content-Type: application/json")}, TransportLimits());
    }
    form.OpenModule(185, QStringLiteral("Vireline"));
    // Any module other than TpiVireline in front counts as a failed shot.
    if (auto *module = qobject_cast<TpiVireline *>(form.CurrentModule())) {
        module->bConnectClick();
        module->panPlugin()->findChild<QTabWidget *>(QStringLiteral("pgScreen"))->setCurrentIndex(2);
        module->panPlugin()->findChild<QDateEdit *>(QStringLiteral("calDate1"))
            ->setDate(QDate::currentDate().addDays(1 - QDate::currentDate().day()));
        // The statement is loaded only after the tab and start date are set, so it covers the
        // month so far.
        module->LoadStatementPage();
        ok &= save(&form, out + QStringLiteral("/vireline-statement.png"));
    } else {
        ok = false;
    }
    form.CloseModule();
    // The simulator is stopped and given up to five seconds to exit before the run goes on.
    bank.terminate();
    bank.waitForFinished(5000);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallRussianTranslations(app);
    InstallIconTheme();
    // Without an argument the pictures go to "screenshots" under the current folder, created if
    // missing.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // The temporary folder holds the database, settings and bank files and is removed when main
    // returns.
    QTemporaryDir dir;
    // A user who never ran the program: window settings go to the run's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString db = dir.filePath(QStringLiteral("taliron.db"));
    // A fresh installation with one administrator account, whose credentials the login dialog and
    // CheckUser use below.
    CreateInstallation(db, QStringLiteral("Admin"), QStringLiteral("demo"), DefaultSeedFolders());
    InstallModuleCatalogue();

    bool ok = true;
    {
        TdgLogin login({db});
        login.setUserName(QStringLiteral("Admin"));
        login.setPassword(QStringLiteral("demo"));
        login.show();
        ok &= save(&login, out + QStringLiteral("/login.png"));
        // The server dialog of the login dialog, with a string typed in.
        bool serverShot = false;
        // The zero-delay timer fires inside the modal loop that AskConnectionString starts;
        // rejecting the input dialog ends that loop so the call returns, and if no QInputDialog is
        // in front serverShot stays false and ok fails.
        QTimer::singleShot(0, [&] {
            if (auto *server = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                server->setTextValue(QStringLiteral("postgresql://buh@db.romashka.local:5432/taliron"));
                serverShot = save(server, out + QStringLiteral("/server-database.png"));
                server->reject();
            }
        });
        AskConnectionString(&login, QStringLiteral("postgresql://"));
        ok &= serverShot;
        // Parented to the login dialog and destroyed with the block; the path is only text shown
        // in the dialog.
        TdgNewDatabase created(QStringLiteral("/home/buh/.local/share/taliron/taliron.db"), &login);
        created.edPassword->setText(QStringLiteral("secret"));
        created.edPassword2->setText(QStringLiteral("secret"));
        created.show();
        ok &= save(&created, out + QStringLiteral("/new-database.png"));
    }

    TData &data = TData::instance();
    data.OpenDatabase(db);
    data.login().CurrentUser = QStringLiteral("Admin");
    // The administrator is checked against the password the installation was created with.
    data.CheckUser(QStringLiteral("Admin"), QStringLiteral("demo"));
    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО \"Ромашка\""));
    ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([Title]) VALUES ('Платеж No.15')"));
    ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES "
                           "('40702810900000002851'),('40702840100000002852')"));
    const QDate today = QDate::currentDate();
    const char16_t *payees[] = {u"ООО \"Вектор\"", u"ИП Сидоров А.А.", u"УФК по г. Москве (ИФНС № 15)",
                                u"ПАО \"Энергосбыт\"", u"ООО \"Ромашка\""};
    // Fourteen payments: every fourth (i = 3, 7, 11) is incoming with sign 1, the rest outgoing
    // with sign -1; the first three are new, the next three waiting to be sent and the rest done.
    for (int i = 0; i < 14; ++i) {
        const bool incoming = i % 4 == 3;
        // %3 appears twice, so the details repeat the document number, e.g. i = 3 gives number 103
        // and "Оплата по счету № 103"; the amount is 1250.5 × (i + 1), e.g. 5002.00 for i = 3.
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
        // The log dock is shown and given one line so the main window picture has content in it.
        form.findChild<QDockWidget *>(QStringLiteral("twLog"))->show();
        form.AddLogLine(QStringLiteral(">>Соединение с банком"));
        ok &= save(&form, out + QStringLiteral("/main-window.png"));

        form.StartButtonToggled(true);
        // The start menu is saved only when it actually shows, so a hidden menu neither fails nor
        // yields an empty picture.
        if (form.StartMenu()->isVisible())
            ok &= save(form.StartMenu(), out + QStringLiteral("/start-menu.png"));
        form.StartMenu()->hide();

        form.OpenModule(10, QStringLiteral("Документы"), QStringLiteral("40702810900000002851"));
        if (auto *documents = qobject_cast<TCustomDataPlugin *>(form.CurrentModule())) {
            // The date filter is switched on first so the start date of 30 days back takes effect.
            documents->chDateBeg()->click();
            documents->calDateBeg()->setDate(today.addDays(-30));
        }
        ok &= save(&form, out + QStringLiteral("/documents-list.png"));
        if (auto *documents = qobject_cast<TCustomDBPlugin *>(form.CurrentModule())) {
            // The print command's dialog, as the user sees it before printing.
            QPrinter printer;
            QPrintDialog dialog(&printer, documents->panPlugin());
            // show() instead of exec() keeps the print dialog non-modal, so it can be grabbed
            // without blocking.
            dialog.show();
            ok &= save(&dialog, out + QStringLiteral("/print-dialog.png"));
            dialog.hide();
            // The column dialog ("Настройка таблицы") is modal: taken once it shows.
            QTimer::singleShot(0, [&ok, &out] {
                if (QWidget *columns = QApplication::activeModalWidget()) {
                    ok &= save(columns, out + QStringLiteral("/table-settings.png"));
                    columns->close();
                }
            });
            documents->EditColumns();
        }
        // The twPost dock is shown only for this one picture and hidden before the module closes.
        form.findChild<QDockWidget *>(QStringLiteral("twPost"))->show();
        ok &= save(&form, out + QStringLiteral("/statistics.png"));
        form.findChild<QDockWidget *>(QStringLiteral("twPost"))->hide();
        form.CloseModule();

        {
            // A certificate of supporting documents with three rows and a note.
            ExecSQL(QStringLiteral("INSERT INTO v138_spd (CLIENTNAME,Ps,TheDate,Status) VALUES "
                                   "('ООО \"Ромашка\"','12090001/1481/0000/2/1',") +
                    DateToSQL(today) + QStringLiteral(",'Новый')"));
            // docID 1 and the id passed to Execute rely on the certificate header being the first
            // row in this fresh database.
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
            // The shot is taken after Execute's dialog is up, and reject ends Execute.
            QTimer::singleShot(0, [&] {
                ok &= save(&certificate, out + QStringLiteral("/certificate-spd.png"));
                certificate.reject();
            });
            qint64 id = 1;
            // dmEdit opens the existing certificate 1 with its rows and note.
            certificate.Execute(id, dmEdit);
        }

        TdgTablo board(QStringLiteral("Вы действительно хотите выйти из TALIRON ?"),
                       QStringLiteral("Выход"), 0, true, &form);
        board.show();
        ok &= save(&board, out + QStringLiteral("/exit-question.png"));
        board.hide();
        {
            // The second try at the code of a payment's confirmation, half typed.
            TdgSmscode sms(QStringLiteral("No 31 - 05.03.2024 - 250.50"), 2, &form);
            sms.show();
            // Text is typed after show() so the picture shows the code half entered.
            sms.codeEdit()->setText(QStringLiteral("4242"));
            ok &= save(&sms, out + QStringLiteral("/sms-code.png"));
        }
        // The run's temporary folder takes the key file, the bank's setup and its state, so
        // nothing lands in the user's own folders.
        ok &= shootVireline(form, out, dir.path());
        TdgTablo offer(QStringLiteral("В конфигурации TALIRON не обнаружены\rучетные записи лицевых "
                                      "счетов.\rПроизвести загрузку из конфигурационного файла ?"),
                       QStringLiteral("Загрузка конфигурации лицевых счетов"), 0, true, &form);
        offer.show();
        ok &= save(&offer, out + QStringLiteral("/configuration-offer.png"));
        offer.hide();

        // The settings as the bank's configuration file leaves them.
        for (const auto &[key, value] :
             {std::pair{u"client.inn", u"7701234567"}, {u"client.kpp", u"770101001"},
              {u"client.number", u"1"}, {u"netuid", u"romashka"},
              {u"bank.name", u"АО \"Банк Пример\""}, {u"bank.bic", u"044525999"},
              {u"bank.cab", u"30101810400000000999"}, {u"taliron.server", u"http://127.0.0.1:8750"},
              {u"taliron.config", u"romashka-main"}, {u"client.phone", u"+7 495 123-45-67"},
              {u"client.address", u"125009, г. Москва,\nул. Тверская, д. 1"},
              {u"1C.DEFAULTIMPORTDIR", u"/home/buh/1c"}})
            SetSetting(QString::fromUtf16(key), QString::fromUtf16(value));
        // The password is stored scrambled, as the settings dialog expects to read it.
        SetSetting(QStringLiteral("netpass"),
                   ScrambleSettingValue(QStringLiteral("demo-password"), QStringLiteral("SALT1234")));
        TdgSettings settings(&form);
        settings.show();
        // Whole names, so the guide's check finds every picture named here.
        const char *pages[] = {"/settings-1-general.png", "/settings-2-server.png",
                               "/settings-3-other.png", "/settings-4-1c.png"};
        // Each page of the settings dialog is made current in turn and saved under the name at its
        // index.
        for (int i = 0; i < settings.pages()->count(); ++i) {
            settings.pages()->setCurrentIndex(i);
            ok &= save(&settings, out + QString::fromLatin1(pages[i]));
        }
        {
            // The guide at the settings dialog's section, as its Help button opens it.
            THelpWindow *help = ShowHelp(&settings);
            ok &= save(help, out + QStringLiteral("/help-window.png"));
            help->close();
        }
    }
    {
        // A payment order being filled in, its tax dialog and the template picker.
        ExecSQL(QStringLiteral("INSERT INTO [BNKSEEK] ([BIC],[NAME],[CITY],[CORRACC]) VALUES "
                               "('044525999','ПАО \"БАНК ВЕКТОР\"','МОСКВА','30101810400000000999')"));
        ExecSQL(QStringLiteral("INSERT INTO [DocTemplates] ([Queue],[Beneficiary],[BeneficiaryINN],"
                               "[BeneficiaryAccount],[BeneficiaryBankBIC],[Details]) VALUES "
                               "(5,'ООО \"Вектор\"','7707083893','40702810600000000001','044525999',"
                               "'Оплата по договору'),(5,'ПАО \"Энергосбыт\"','7736520080',"
                               "'40702810600000000001','044525999','Электроэнергия')"));
        for (const auto &[key, value] :
             {std::pair{"client.inn", "7701234567"}, {"client.kpp", "770101001"},
              {"bank.name", "АО \"ТАЛИРОН БАНК\" г. Москва"}, {"bank.bic", "044525225"},
              {"bank.cab", "30101810400000000225"}})
            SetSetting(QString::fromUtf8(key), QString::fromUtf8(value));
        // Reloaded after the settings change so the payment order reads the new client and bank
        // values.
        LoadSettingsPool();
        TpdPayment order;
        qint64 id = 0;
        QTimer::singleShot(0, [&] {
            // A fixed width of 800 keeps the picture's layout the same between runs.
            order.resize(800, order.sizeHint().height());
            order.dbeAmount->setValue(125000);
            order.edGetterBIC->setText(QStringLiteral("044525999"));
            // Called by hand, since setText alone does not run what leaving the field would.
            order.edGetterBICExit();
            order.edGetterAccount->setText(QStringLiteral("40702810600000000001"));
            order.edBeneficiaryINN->setText(QStringLiteral("7707083893"));
            order.edBeneficiaryKPP->setText(QStringLiteral("770701001"));
            order.mmBeneficiaryName->setPlainText(QStringLiteral("ООО \"Вектор\""));
            order.dbmDetails->setPlainText(QStringLiteral(
                "Оплата по счету № 15 от 01.03.2026 за услуги связи\nВ том числе НДС 20%: 20833.33 руб."));
            ok &= save(&order, out + QStringLiteral("/payment-order.png"));
            {
                // The tax dialog works on the order's own dataset and is destroyed with its block
                // before the order is rejected.
                TdgTax tax(order.Dataset(), &order);
                tax.show();
                ok &= save(&tax, out + QStringLiteral("/tax-dialog.png"));
            }
            {
                TdgDocTemplates picker(&order);
                picker.Search();
                picker.show();
                ok &= save(&picker, out + QStringLiteral("/templates-picker.png"));
            }
            // Rejecting ends Execute's modal loop below.
            order.reject();
        });
        // dmNew with id 0 opens an empty new order, which the timer above fills.
        order.Execute(id, dmNew);
    }
    {
        // The currency orders on the dollar account, filled in as a user would.
        LoadSettingsPool();
        SetSetting(QStringLiteral("client.okpo"), QStringLiteral("12345678"));
        // Loaded again so the okpo just set reaches the currency dialogs.
        LoadSettingsPool();
        const auto shoot = [&ok, &out](TCustomCurrencyDocDlg &dialog, const QString &name,
                                       const std::function<void()> &fill) {
            // fill and name are copied into the timer; dialog and ok are taken by reference and
            // stay alive, because Execute blocks until reject.
            QTimer::singleShot(0, [&, fill, name] {
                fill();
                ok &= save(&dialog, out + QStringLiteral("/") + name);
                dialog.reject();
            });
            qint64 id = 0;
            // Account 2 is the second account inserted above.
            dialog.DocAccountID = 2;
            dialog.Execute(id, dmNew);
        };
        TpdMT100 mt100;
        shoot(mt100, QStringLiteral("mt100.png"), [&mt100] {
            mt100.findChild<QDoubleSpinBox *>(QStringLiteral("Amount"))->setValue(12500);
            mt100.mmBeneficiary->setPlainText(
                QStringLiteral("NORTHERN TECH GMBH\nHAFENSTRASSE 5\n20457 HAMBURG"));
            mt100.mmPayThru->setPlainText(QStringLiteral("COMMERZBANK AG\nHAMBURG COBADEHHXXX"));
            mt100.mmDetails->setPlainText(QStringLiteral("INVOICE 2024-17 SOFTWARE LICENCES"));
            // findText returns -1 when the code is missing, and setCurrentIndex(-1) then leaves
            // the box empty.
            mt100.cbCountry->setCurrentIndex(mt100.cbCountry->findText(QStringLiteral("276")));
            mt100.cbBankCountry->setCurrentIndex(mt100.cbBankCountry->findText(QStringLiteral("276")));
        });
        TpdDocVBuy buy;
        shoot(buy, QStringLiteral("currency-purchase.png"), [&buy] {
            buy.RzDBEdit1->setValue(5000);
            buy.findChild<QLineEdit *>(QStringLiteral("contractnumber"))->setText(QStringLiteral("K-17"));
            buy.findChild<QLineEdit *>(QStringLiteral("proxypositionandfio"))
                ->setText(QStringLiteral("Главный бухгалтер Иванова И.И."));
        });
        TpdDocValmove move;
        shoot(move, QStringLiteral("transit-debit.png"), [&move] {
            move.findChild<QDoubleSpinBox *>(QStringLiteral("amountsell"))->setValue(3000);
            move.findChild<QDoubleSpinBox *>(QStringLiteral("amountmove"))->setValue(2000);
            move.findChild<QLineEdit *>(QStringLiteral("SubDocNumber"))->setText(QStringLiteral("118"));
        });
    }
    {
        // Two months of the first account's statements, as the bank sends
        // them, and the chart of its money drawn from them.
        double balance = 1490649.50;
        // Days run from 60 days back up to yesterday, oldest first, so the balance rolls forward
        // in date order.
        for (int i = 60; i >= 1; --i) {
            const QDate day = today.addDays(-i);
            // A spread of turnovers, e.g. i = 60 gives debit 12000 + 475140 mod 45000 = 37140 and
            // credit 9000 + 6283740 mod 52000 = 52740.
            const double debit = 12000 + (i * 7919) % 45000, credit = 9000 + (i * 104729) % 52000;
            const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
            const QString text =
                QStringLiteral("Входящий остаток на %1: %2\r\nОбороты: дебет %3, кредит %4\r\n"
                               "Исходящий остаток на %1: %5")
                    .arg(d)
                    .arg(balance, 0, 'f', 2)
                    .arg(debit, 0, 'f', 2)
                    .arg(credit, 0, 'f', 2)
                    .arg(balance - debit + credit, 0, 'f', 2);
            // Carrying the closing balance into the next day makes each day open where the
            // previous one closed.
            balance += credit - debit;
            ExecSQL(QStringLiteral("INSERT INTO [Statements] ([AccountID],[Title],[TheDate],"
                                   "[Statement]) VALUES (1,'Выписка',%1,%2)")
                        .arg(DateToSQL(day), QuotedStr(text)));
        }
        // The chart covers account 1 over the same 60 days that the statements fill.
        TdgAccountChart chart(1, today.addDays(-60), today);
        chart.show();
        ok &= save(&chart, out + QStringLiteral("/account-chart.png"));
    }
    data.CloseDatabase();
    // Exit status 1 when any grab or any step folded into ok failed.
    return ok ? 0 : 1;
}
