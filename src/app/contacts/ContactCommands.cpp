/*
 * Shared contact-window operations over a contact set and its record form: a delete with a
 * reference check and a question, a store that first points the file area, and settling of a
 * pending change before append or close. Two function-local statics hold the replaceable URL
 * opener and customer picker. While these are unset, URLs go to QDesktopServices and the picker
 * does nothing.
 */
#include "ContactCommands.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactService.h"
#include "db/RecordSet.h"
#include "form/RecordForm.h"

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
    // An installed opener replaces QDesktopServices entirely, and its result is returned
    // unchanged.
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}
} // namespace

bool deleteCurrent(QWidget *parent, RecordSet *contacts, const QString &question)
{
    if (!contacts || contacts->currentRow() < 0)
        return false;
    const QString code = contacts->value(QStringLiteral("LinkmanID")).toString();
    // The reference check comes before the question, so a contact named by an operation is refused
    // without asking.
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

void storePending(RecordForm *form, RecordSet *contacts, bool stampOwner)
{
    pointFiles(contacts);
    if (form->isPending())
        form->store(stampOwner);
}

bool appendContact(QWidget *parent, RecordForm *form, RecordSet *contacts, const std::function<bool()> &checks)
{
    if (!settleBeforeClose(parent, form, contacts, checks))
        return false;
    contacts->append();
    return true;
}

bool settleBeforeClose(QWidget *parent, RecordForm *form, RecordSet *contacts, const std::function<bool()> &checks)
{
    if (form->isPending()) {
        // Answering No cancels the change and still returns true, so the caller goes on to close
        // or append.
        if (!Prompter::yesNo(parent, ContactService::closeQuestion())) {
            contacts->cancel();
        } else {
            if (!checks())
                return false;
            // A false result from guarded returns false, which keeps the window open.
            if (!CommandRunner::guarded(parent, [&] { storePending(form, contacts, false); }))
                return false;
        }
    } else if (contacts->isEditing()) {
        contacts->cancel();
    }
    return true;
}

void setUrlOpener(UrlOpener o) { opener() = std::move(o); }

void sendMail(const QString &address)
{
    // Whitespace is trimmed first, so "  a@b  " becomes mailto:a@b, and an all-blank address opens
    // nothing.
    if (!address.trimmed().isEmpty())
        openUrl(QUrl(QStringLiteral("mailto:") + address.trimmed()));
}

void openHomePage(const QString &address)
{
    // fromUserInput accepts an address without a scheme; a bare host such as example.org becomes
    // an http URL.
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
