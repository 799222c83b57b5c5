#pragma once
// The templates of the delivered print styles follow the installed package as
// long as the user has not changed them.
//
// The user's print folder keeps in ".delivered.sha256" the digest of every
// delivered template as it was last put there. For each template of the
// installation's print folder:
//  - missing in the user's folder and never recorded: copied (a style the
//    package added);
//  - recorded but missing: the user deleted it, it stays deleted;
//  - present with the recorded digest: unchanged since it was delivered, so it
//    is replaced by the installed one when that differs;
//  - present with another digest: edited by the user (or a folder from before
//    the record was kept, whose copy differs), kept as it is. A copy equal to
//    the installed file is recorded, so it follows from then on.
// Each replacement is written completely before it takes the file's name.

#include "core/common/outcome.h"

#include <QString>
#include <QStringList>

// The record's file name inside the user's print folder.
inline constexpr char kDeliveredStylesRecord[] = ".delivered.sha256";

struct FollowedStyles {
    QStringList replaced; // unedited templates now the installed ones
    QStringList added;    // templates the package added
    QStringList kept;     // edited templates left as the user made them
};

// Ok (with what changed in *followed when given) or failed naming the file
// that could not be written; a failure leaves every file whole and the
// record as it was for the files not yet handled.
Outcome FollowDeliveredStyles(const QString& userPrintFolder, const QString& deliveredPrintFolder,
                              FollowedStyles* followed = nullptr);
