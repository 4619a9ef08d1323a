#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;
class TCustomDataPlugin;

// What the mailbox modules do with the text of a row: show it in the
// message viewer, and print the selected rows as plain text.

// The message viewer with the caption; nothing is changed.
void ShowRecordText(const QString &text, const QString &caption, QWidget *parent);

// The printer dialog; when confirmed, each selected row printed by print.
// A failure of the printer is shown in an error box.
void PrintSelectedTexts(TCustomDataPlugin &module,
                        const std::function<void(qint64 id, QPagedPaintDevice &device)> &print);
