#include "ContactCommands.h"

#include "Prompter.h"
#include "contacts/ContactService.h"
#include "db/RecordSet.h"

#include <QDesktopServices>

namespace ContactCommands {

namespace {
UrlOpener &opener()
{
    static UrlOpener o;
    return o;
}
CustomerPicker &picker()
{
    static CustomerPicker p;
    return p;
}
bool openUrl(const QUrl &url)
{
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}
} // namespace

bool deleteCurrent(QWidget *parent, RecordSet *contacts, const QString &question)
{
    if (!contacts || contacts->currentRow() < 0)
        return false;
    const QString code = contacts->value(QStringLiteral("LinkmanID")).toString();
    if (ContactService::isUsedByOperation(code)) {
        Prompter::warn(parent, ContactService::deleteRefusal());
        return false;
    }
    if (!Prompter::okCancel(parent, question))
        return false;
    contacts->remove();
    return true;
}

void pointFiles(RecordSet *contacts) { ContactService::pointFileAreaAtCurrent(contacts); }

void setUrlOpener(UrlOpener o) { opener() = std::move(o); }

void sendMail(const QString &address)
{
    if (!address.trimmed().isEmpty())
        openUrl(QUrl(QStringLiteral("mailto:") + address.trimmed()));
}

void openHomePage(const QString &address)
{
    if (!address.trimmed().isEmpty())
        openUrl(QUrl::fromUserInput(address.trimmed()));
}

void setCustomerPicker(CustomerPicker p) { picker() = std::move(p); }
bool hasCustomerPicker() { return bool(picker()); }

void openCustomerPicker(QWidget *parent)
{
    if (picker())
        picker()(parent);
}

} // namespace ContactCommands
