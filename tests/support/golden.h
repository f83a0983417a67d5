#pragma once
#include <gtest/gtest.h>

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace jltest {

// Golden files of the readers of outside bytes: each input under
// tests/data/<reader>/ has its expected JSON next to it as <stem>.expected.json.
//
// The inputs of one reader, file names relative to tests/data (the expected
// files themselves left out), sorted.
QStringList goldenInputs(const QString& reader);

// Compares `actual` with the expected JSON of `input` (a path relative to
// tests/data). On a mismatch the actual JSON goes to <stem>.json.fail in the
// test's working folder and the failure shows a unified diff. With
// JETLORE_UPDATE_GOLDEN=1 the expected file is written instead (then review the
// change before committing it).
::testing::AssertionResult matchesGolden(const QString& input, const QJsonValue& actual);

}  // namespace jltest
