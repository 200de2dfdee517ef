#pragma once
#include <QMap>
#include <QString>

// Reading and writing the rights rows (tblUserRight) of one user, as the rights editor does.
namespace RightsService {

// Code -> RightFlag bits of every code the user holds. With duplicate rows the first one decides.
QMap<QString, unsigned> load(const QString &userId);

// Replaces the user's rights with `granted` (code -> flags) in one transaction, so a failure
// leaves the old rights whole. Only codes the editor saves are written, in catalogue order, and
// only the flags the catalogue offers for a code (all others stored as no). An administrator's
// rights are never changed: returns false without touching anything. Saving the logged-in
// user's own rights refreshes CurrentRights so they apply at once.
// With `asRead` (what load() gave when the editor opened), the save is refused with
// RecordConflict when the stored rights differ from it by then: another workstation saved
// this user's rights in between, and a blind replace would undo that. After a save it holds
// the rights as stored, read in the same transaction, for the editor's next save.
bool save(const QString &userId, const QMap<QString, unsigned> &granted, QMap<QString, unsigned> *asRead = nullptr);

} // namespace RightsService
