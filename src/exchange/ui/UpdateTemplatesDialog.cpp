/*
 * Shows a file dialog for existing template files and passes each chosen path, in selection order,
 * to UpdateTemplateFromFile, collecting what each returns. Cancelling gives an empty list, and
 * nothing here catches a throw.
 */
#include "exchange/ui/UpdateTemplatesDialog.h"

#include "exchange/MessageBuilders.h"
#include "widgets/FileDialog.h"

QStringList UpdateTemplatesDialog(QWidget *parent)
{
    FileDialog dialog(parent, QStringLiteral("Update telex template"));
    dialog.setObjectName(QStringLiteral("UpdateTemplatesDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList loaded;
    const QStringList files = dialog.selectedFiles();
    for (const QString &path : files)
        loaded.append(UpdateTemplateFromFile(path));
    return loaded;
}
