/*
 * Builds the web, mail and help addresses and opens them. Web and mail addresses join the table's
 * fixed parts with percent-encoded text and are parsed strictly, while the help address comes from
 * a local file path. An amount without a product code or a missing help page gives an empty
 * address, which OpenLink ignores.
 */
#include "app/Links.h"

#include "platform/Application.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace lnv {

const TLinkTable Links = {
    "https://www.velmorra.example/",
    "support@velmorra.example",
    "https://secure.velmorra-pay.example",
    "LNVDON3",
    "LNVDON5",
    "LNVDON10",
};

namespace {

// The static is built on first use; returning a reference lets SetLinkOpenerForTesting replace
// what OpenLink calls.
std::function<void(const QUrl&)>& Opener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

// Characters in keep stay as they are: "a&b" becomes "a%26b" unless keep holds "&".
QByteArray Encoded(const QString& text, const QByteArray& keep = {}) {
  return QUrl::toPercentEncoding(text, keep);
}

// Every part is encoded already, so the strict parser keeps it exactly as built.
QUrl FromEncoded(const QByteArray& address) { return QUrl::fromEncoded(address, QUrl::StrictMode); }

}  // namespace

QString WebSiteText() {
  // A site written without a scheme parses as a path and has no host, so the table's text is then
  // shown whole.
  QString site = QUrl(QString::fromLatin1(Links.WebSite)).host();
  return site.isEmpty() ? QString::fromLatin1(Links.WebSite) : site;
}

QString SupportMailText() { return QString::fromLatin1(Links.SupportMail); }

QUrl ProductPageUrl(const QString& version) {
  return FromEncoded(QByteArray(Links.WebSite) + "lanternova.htm?clickfrom=" +
                     Encoded(QStringLiteral("lanternova_") + version));
}

QUrl CompareUrl() { return FromEncoded(QByteArray(Links.WebSite) + "lanternova.htm#compare"); }

QUrl SupportMailUrl(const QString& version) {
  // Blanks have to be encoded in a mail address; the parentheses may stay as they are.
  return FromEncoded("mailto:" + Encoded(QString::fromLatin1(Links.SupportMail), "@") + "?subject=" +
                     Encoded(QStringLiteral("Feedback (Lanternova ") + version + u')', "()"));
}

QUrl DonationUrl(int dollars) {
  const char* code = dollars == 3 ? Links.DonationCode3
                     : dollars == 5 ? Links.DonationCode5
                     : dollars == 10 ? Links.DonationCode10
                                     : nullptr;
  if (!code) return {};
  return FromEncoded(QByteArray(Links.PaymentHost) + "/order/checkout.php?PRODS=" +
                     Encoded(QString::fromLatin1(code)) + "&QTY=1&CART=2");
}

QString HelpFileName() {
  // Only the last extension goes: "show.2.exe" gives "show.2.html", and a name without a dot just
  // gains ".html".
  const QFileInfo program(ProgramFileName());
  QString name = program.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  return program.path() + u'/' + name + QStringLiteral(".html");
}

QUrl HelpUrl(const QString& section) {
  const QString help = HelpFileName();
  // Looked up at each call, so a help page added or removed while the program runs is noticed.
  if (!QFileInfo(help).isFile()) return {};
  QUrl url = QUrl::fromLocalFile(help);
  if (!section.isEmpty()) url.setFragment(section);
  return url;
}

void SetLinkOpenerForTesting(std::function<void(const QUrl&)> opener) { Opener() = std::move(opener); }

void OpenLink(const QUrl& url) {
  if (url.isEmpty()) return;
  if (Opener()) {
    Opener()(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

}  // namespace lnv
