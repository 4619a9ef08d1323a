#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

// Every file dialog of the program. Qt's own dialog, and the system's, open
// the files they list to tell their type and picture; a database file opened
// and closed so in this process loses every lock SQLite holds on it here, and
// another process (a scheduled taliron-cli) then takes the database for its
// own alone: it removes the -wal and -shm under the open window, and rows
// committed by either are lost. This dialog is Qt's own, told a file's type and
// picture by its name alone: it never opens a file it lists.
class FileDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit FileDialog(QWidget *parent, const QString &caption = {}, const QString &folder = {},
                        const QString &filter = {});

    // The one existing file the user chose; empty when cancelled.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &start,
                                const QString &filter);
    // The existing files the user chose; none when cancelled.
    static QStringList openFileNames(QWidget *parent, const QString &caption, const QString &start,
                                     const QString &filter);
    // The file to write that the user chose (start: a folder, or a file
    // name proposed in its folder); empty when cancelled.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                                const QString &filter);
    // The existing folder the user chose; empty when cancelled.
    static QString existingFolder(QWidget *parent, const QString &caption, const QString &start);

    // A dialog that chooses a database to open or make may choose the open
    // one; every other dialog refuses the open database's files (reading or
    // writing them outside SQLite would cost its locks, or the data).
    void setChoosesDatabase(bool on) { m_choosesDatabase = on; }

    // Whether path names the open database's file or one of its companions
    // (-wal, -shm, -journal, -claims). Compares the names only.
    static bool isOpenDatabaseFile(const QString &path);

public slots:
    void accept() override;

private:
    bool m_choosesDatabase = false;
};
