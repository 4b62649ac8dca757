#pragma once
// Which address texts may be queried. Every request puts the domain after a fixed
// prefix, and the daily save writes it into a section header "[" + domain + "]": a
// line break in it would start a line of its own, and so a section and day lines
// nobody saved ("a.example\n[evil.example]\n2026-12-23=0/0"). So a text holding a
// control character (CR, LF, TAB, the other C0 and C1 codes, DEL), a Unicode line or
// paragraph separator, or half of a surrogate pair (which no real text holds, and which
// the history file would turn into a raw byte) is refused before anything is requested
// or saved.

#include <QString>
#include <QStringView>

namespace orvex {

// True when address may be queried (and saved as a section header). The empty text
// passes: the query start has its own rule for it.
bool IsQueryableAddress(QStringView address);

// The position of the first character that IsQueryableAddress refuses, -1 when none.
qsizetype FirstRefusedAddressChar(QStringView address);

// The host of a web address pasted where a domain belongs: "https://www.example.com/path"
// gives "www.example.com" (the scheme, a user name, the port, the path, the query and the
// fragment dropped; blanks at both ends too). A text without "scheme://" is no web
// address and is returned as it is, so a domain typed by hand is queried unchanged.
QString DomainOfAddress(const QString& address);

// What the user is told when the query start refuses an address text (the window's
// message, orvex-cli's stderr with exit status 2).
QString AddressRefusalMessage();

}  // namespace orvex
