#pragma once

#include "data/AppError.h"

#include <QChar>
#include <QString>

struct TMetaDocument;

// What a text may hold once it is part of a document. Every message to the
// bank travels in Windows-1251 and is read by the bank's envelope reader, so
// a document keeps only what that code page carries and a reader sees: a
// character the code page lacks would reach the bank as "?", and an invisible
// one (a zero-width space inside "BeneficiaryAccount:") makes the bank read
// something other than what the window shows.

// A text refused on entry. field() is the column (or file key) it was meant
// for, message() the sentence for the user naming the field by its caption.
class EntryTextError : public AppError
{
public:
    EntryTextError(const QString &field, const QString &caption, char32_t character);
    QString field() const { return m_field; }
    char32_t character() const { return m_character; }

private:
    QString m_field;
    char32_t m_character;
};

// The text as a document stores it: a no-break space, the other typographic
// spaces and a tab become a blank; every line break (CR LF, LF, CR, U+2028,
// U+2029, U+0085) becomes CR LF. Throws EntryTextError, naming the field by
// its caption (the field itself when caption is empty), for a character
// Windows-1251 cannot carry and for an invisible one: the soft hyphen, the
// zero-width and other format characters, control characters.
QString NormalizedEntryText(const QString &text, const QString &field,
                            const QString &caption = QString());

// The same for a text the bank sent (its lists and statements): never
// throws; a character that would be refused is removed, and their number is
// given in removed (for the log line the caller writes).
QString CleanedBankText(const QString &text, int *removed = nullptr);

// Cleans every text of a document the bank listed (CleanedBankText); returns
// how many characters were removed.
int CleanBankDocumentTexts(TMetaDocument &record);

// A character's code for a message: "U+200B".
QString CharacterCode(char32_t code);
