#pragma once

// Brings the rows of an installation made by an earlier version of the
// program up to what this version writes, once, when the installation is
// opened. Each step looks first and writes only when something is to mend,
// so opening a current installation writes nothing. Throws DbError.
//
// - documents typed in the program before they carried their direction of
//   money: an outgoing order gets Sign -1, a purchase of currency +1;
// - transit-account debits saved without their Amount get what they debit
//   (sold plus moved);
// - documents typed in the program without a status get "Новый";
// - the amounts of the certificate of supporting documents are kept as text
//   (as typed, "100.50"), where an earlier schema kept them as money;
// - the out-box gets its column WrittenAt (a message written to the bank
//   without an answer yet), and every message queued without a reference
//   gets one: a message is sent under the reference it was queued with;
// - the per-day sums of the documents (DocumentTotals.h) with the triggers
//   that keep them, built once from the documents there are.
void MendInstallation();
