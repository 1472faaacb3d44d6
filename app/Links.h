#pragma once
// The addresses the program opens: the product page, the support mailbox, the
// donation checkout and the help page. The fixed parts stand in one table so
// they can be changed in one place; whatever else goes into an address (the
// version text) is percent-encoded, so it can never change what is opened.
#include <QString>
#include <QUrl>
#include <functional>

namespace lnv {

struct TLinkTable {
  const char* WebSite;         // the maker's site, ending in "/"
  const char* SupportMail;     // the support mailbox
  const char* PaymentHost;     // scheme and host of the donation checkout
  const char* DonationCode3;   // product codes of the three donations
  const char* DonationCode5;
  const char* DonationCode10;
};
extern const TLinkTable Links;

// The maker's web address as the About dialog shows it (no scheme).
QString WebSiteText();
QString SupportMailText();

// "lanternova.htm" on the maker's site, "?clickfrom=lanternova_" and the version.
QUrl ProductPageUrl(const QString& version);
// The same page at its "#compare" part.
QUrl CompareUrl();
// A new mail to the support mailbox with the subject "Feedback (Lanternova <version>)".
QUrl SupportMailUrl(const QString& version);
// The checkout page of the donation of this many US dollars (3, 5 or 10); an
// empty address for any other amount.
QUrl DonationUrl(int dollars);

// The help page: the program's own file name with the extension ".html".
QString HelpFileName();
// The help page's address at its part Section (none: its top); an empty address when
// there is no help page beside the program.
QUrl HelpUrl(const QString& section = QString());

// Hands the address to the desktop's handler, as the shell's "open" does. The
// result is not looked at: a failure stays silent.
void OpenLink(const QUrl& url);
// With an opener installed nothing is handed to the desktop; an empty
// function removes it.
void SetLinkOpenerForTesting(std::function<void(const QUrl&)> opener);

}  // namespace lnv
