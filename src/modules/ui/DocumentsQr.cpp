/*
 * Wires the QR commands of the documents list: a file-dialog action, a clipboard action and
 * drag-and-drop of files onto the list. Each route runs through RunCommand with the cursor
 * unchanged and ends in pay(), which scans under a busy cursor, opens the order dialog through
 * PayFromPaymentQrScan and calls the saved callback only when that returns true. Errors are thrown
 * as PaymentQrError inside the command's callback.
 */
#include "modules/ui/DocumentsQr.h"

#include "documents/PaymentQr.h"
#include "documents/ui/pd_PaymentQr.h"
#include "widgets/CommandRunner.h"
#include "widgets/FileDialog.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace {

// The first local file among the dragged or pasted data; empty for none.
QString localFile(const QMimeData *data)
{
    // Null data or data without URLs gives an empty path; remote URLs are skipped and only the
    // first local one counts.
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

DocumentsQrCommands::DocumentsQrCommands(QWidget *list, std::function<qint64()> accountId,
                                         std::function<void()> saved, QObject *parent)
    : QObject(parent), m_list(list), m_accountId(std::move(accountId)), m_saved(std::move(saved))
{
    m_open = new QAction(QStringLiteral("Создать по QR-коду…"), this);
    m_open->setObjectName(QStringLiteral("bNewFromQr"));
    m_open->setToolTip(
        QStringLiteral("Создать платежное поручение по QR-коду счета (картинка или PDF)"));
    m_paste = new QAction(QStringLiteral("Вставить QR-код из буфера обмена"), this);
    m_paste->setObjectName(QStringLiteral("bPasteQr"));
    m_paste->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    // The shortcut fires only while the list or one of its children has focus, which is why the
    // action is also added to the list.
    m_paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(m_paste);
    connect(m_open, &QAction::triggered, this, [this] {
        // The cursor is left alone here because pay() sets the busy cursor itself, only around the
        // scan.
        RunCommand(
            m_list, [this] { openFile(); }, {}, {}, CommandCursor::Unchanged);
    });
    connect(m_paste, &QAction::triggered, this, [this] {
        RunCommand(
            m_list, [this] { pasteFromClipboard(); }, {}, {}, CommandCursor::Unchanged);
    });
    QWidget *target = m_list;
    // A scroll area receives drag events on its viewport, so drops are enabled and filtered there
    // rather than on the frame.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(m_list))
        target = area->viewport();
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

void DocumentsQrCommands::setEnabled(bool enabled)
{
    m_open->setEnabled(enabled);
    m_paste->setEnabled(enabled);
}

void DocumentsQrCommands::openFile()
{
    const QString path = FileDialog::openFileName(
        m_list, QStringLiteral("Счет с QR-кодом"), QString(),
        QStringLiteral("Счета (*.png *.jpg *.jpeg *.bmp *.pdf *.PNG *.JPG *.JPEG *.BMP *.PDF);;"
                       "Все файлы (*)"));
    if (!path.isEmpty())
        payFromFile(path);
}

void DocumentsQrCommands::pasteFromClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // A copied file wins over image data in the same clipboard contents.
    const QString path = localFile(data);
    if (!path.isEmpty()) {
        payFromFile(path);
        return;
    }
    if (!data || !data->hasImage())
        throw PaymentQrError(QStringLiteral("В буфере обмена нет изображения или файла"));
    payFromImage(qvariant_cast<QImage>(data->imageData()));
}

void DocumentsQrCommands::payFromFile(const QString &path)
{
    // Reading the open database's file would cost SQLite its locks.
    if (FileDialog::isOpenDatabaseFile(path))
        throw PaymentQrError(QStringLiteral("Файл \"%1\" — база данных программы, а не счет")
                                 .arg(QFileInfo(path).fileName()));
    // The lambda holds path by reference; pay() calls it before returning, while path still
    // exists.
    pay([&path] { return ScanPaymentQrFile(path); });
}

void DocumentsQrCommands::payFromImage(const QImage &image)
{
    pay([&image] { return ScanPaymentQrImage(image); });
}

void DocumentsQrCommands::pay(const std::function<PaymentQrScan()> &read)
{
    PaymentQrScan scan;
    {
        // The hourglass while the picture is searched, not while the dialog is open.
        BusyCursor busy;
        // Closing this block ends BusyCursor's scope before the dialog opens; an exception from
        // read leaves pay() at this point.
        scan = read();
    }
    // The account is asked for at the moment of paying, so a later account change is picked up.
    if (PayFromPaymentQrScan(scan, m_accountId(), m_list))
        m_saved();
}

bool DocumentsQrCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *drag = static_cast<QDropEvent *>(event);
        // A drag is claimed only while the commands are enabled and it carries a local file;
        // anything else goes on to the base filter and the list's own handling.
        if (m_open->isEnabled() && !localFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = localFile(drop->mimeData());
        if (m_open->isEnabled() && !path.isEmpty()) {
            drop->acceptProposedAction();
            RunCommand(
                m_list, [this, path] { payFromFile(path); }, {}, {}, CommandCursor::Unchanged);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
