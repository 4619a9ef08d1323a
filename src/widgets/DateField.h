#pragma once

#include <QDateEdit>

// A date field that takes a date the way an accountant types it:
// - a click selects the part under the mouse (day, month or year), so the
//   digits typed replace it;
// - with the whole text selected (Ctrl+A, or Tab into the field) typing starts
//   again from the day: "13.12.2026" or "13122026" gives that date;
// - a separator typed where the field has already moved on to the next part
//   is not a second move;
// - Tab leaves the field at once instead of walking through its parts.
class TDateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit TDateField(QWidget *parent = nullptr);
    explicit TDateField(const QDate &date, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void selectPartAtCaret();
};
