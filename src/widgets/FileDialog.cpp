#include "widgets/FileDialog.h"

#include "data/Database.h"
#include "data/DatabaseUrl.h"

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Pictures and type names from a file's name and kind (folder or file) alone:
// the name comes from the folder listing, the kind from the file's status,
// and neither opens the file (Qt's own provider reads a file's first bytes
// when its name does not tell its type).
class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Папка");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Файл")
                                : QStringLiteral("Файл ") + suffix.toUpper();
    }
};

// One provider for the program's run: a dialog's file model may still ask it
// while the dialog goes, so no dialog owns it.
QAbstractFileIconProvider *nameOnlyIconProvider()
{
    static NameOnlyIconProvider *const provider = new NameOnlyIconProvider;
    return provider;
}

} // namespace

FileDialog::FileDialog(QWidget *parent, const QString &caption, const QString &folder,
                       const QString &filter)
    : QFileDialog(parent, caption, folder, filter)
{
    // The system's dialog reads the files it lists; ours is told not to.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontUseCustomDirectoryIcons);
    setIconProvider(nameOnlyIconProvider());
}

QString FileDialog::openFileName(QWidget *parent, const QString &caption, const QString &start,
                                 const QString &filter)
{
    // A start naming a file opens its folder with the file chosen.
    const QFileInfo info(start);
    const bool startsAtFile = !start.isEmpty() && !info.isDir();
    FileDialog dialog(parent, caption, startsAtFile ? info.absolutePath() : start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (startsAtFile)
        dialog.selectFile(info.fileName());
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString FileDialog::saveFileName(QWidget *parent, const QString &caption, const QString &start,
                                 const QString &filter)
{
    const QFileInfo info(start);
    const bool startsAtFile = !start.isEmpty() && !info.isDir();
    FileDialog dialog(parent, caption, startsAtFile ? info.absolutePath() : start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (startsAtFile)
        dialog.selectFile(info.fileName());
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QStringList FileDialog::openFileNames(QWidget *parent, const QString &caption, const QString &start,
                                      const QString &filter)
{
    FileDialog dialog(parent, caption, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString FileDialog::existingFolder(QWidget *parent, const QString &caption, const QString &start)
{
    FileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool FileDialog::isOpenDatabaseFile(const QString &path)
{
    if (!Database::hasCurrent())
        return false;
    const QString database = Database::current().path();
    if (DatabaseUrl::isConnectionString(database))
        return false;
    // Canonical names (links resolved) by the file system's names alone.
    const QString chosen = QFileInfo(path).absoluteFilePath();
    const QFileInfo chosenFile(chosen);
    const QString chosenName = chosenFile.exists()
                                   ? chosenFile.canonicalFilePath()
                                   : QFileInfo(chosenFile.absolutePath()).canonicalFilePath() +
                                         QLatin1Char('/') + chosenFile.fileName();
    const QString base = QFileInfo(database).canonicalFilePath();
    if (base.isEmpty())
        return false;
    for (const char *suffix : {"", "-wal", "-shm", "-journal", "-claims"}) {
        if (chosenName == base + QLatin1String(suffix))
            return true;
    }
    return false;
}

void FileDialog::accept()
{
    if (!m_choosesDatabase) {
        for (const QString &path : selectedFiles()) {
            if (!isOpenDatabaseFile(path))
                continue;
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Файл \"%1\" — база данных программы; "
                                                "выберите другой файл.")
                                     .arg(QFileInfo(path).fileName()));
            return;
        }
    }
    QFileDialog::accept();
}
