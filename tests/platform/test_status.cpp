/*
 * Checks that each Status predicate is true only for its own error number, and never for ok, for
 * errors without a predicate, or for an unlisted number. Also checks toString's text with and
 * without a description, and that real file-layer failures report through the matching predicates.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/status.h"
#include "platform/textfile.h"

using platform::Status;
namespace err = platform::err;

namespace {

struct Predicate {
    const char* name;
    // Pointer to a const member of Status, called on each status through .* in the loop below.
    bool (Status::*ask)() const;
    int number;
};
const Predicate kPredicates[] = {
    {"isOutOfMemory", &Status::isOutOfMemory, err::kOutOfMemory},
    {"isNotFound", &Status::isNotFound, err::kFileNotFound},
    {"isPathNotFound", &Status::isPathNotFound, err::kPathNotFound},
    {"isAlreadyExists", &Status::isAlreadyExists, err::kFileAlreadyExists},
    {"isDiskFull", &Status::isDiskFull, err::kDiskFull},
    {"isPermissionDenied", &Status::isPermissionDenied, err::kPermissionDenied},
    {"isDatabase", &Status::isDatabase, err::kDatabase},
};

// Each predicate answers its own error only; ok and the errors without a predicate answer none.
TEST(Status, EachPredicateAnswersItsOwnErrorOnly) {
    // Holds ok, two errors that have no predicate and the unlisted number 404, so every predicate
    // must also answer false for these.
    std::vector<Status> statuses = {Status(), Status::error(err::kBadFileName, "x"),
                                    Status::error(err::kPathFileAccess, "x"),
                                    Status::error(404, "x")};
    for (const Predicate& p : kPredicates) statuses.push_back(Status::error(p.number, "x"));
    for (const Status& st : statuses)
        for (const Predicate& p : kPredicates)
            EXPECT_EQ((st.*p.ask)(), st.number() == p.number) << p.name << " of " << st.number();
}

TEST(Status, ToStringGivesTheNumberAndTheDescription) {
    EXPECT_EQ(Status().toString(), "OK");
    EXPECT_EQ(Status::error(err::kDiskFull, "Disk full").toString(), "Error 61: Disk full");
    // With an empty description, the ": " and text are left off entirely.
    EXPECT_EQ(Status::error(404, "").toString(), "Error 404");
}

// The predicates answer what the file layer really reports.
TEST(Status, FileErrorsAnswerTheirPredicates) {
    QTemporaryDir dir;
    QString text;
    EXPECT_TRUE(platform::readTextFile(dir.filePath("missing.txt"), &text).isNotFound());
    const Status st = platform::replaceFileLines(dir.filePath("no/folder/b.txt"), {"b"});
    EXPECT_TRUE(st.isPathNotFound()) << st.toString().toStdString();
}

}  // namespace
