#pragma once

// Qt Test's checks report to a Qt Test run, which GoogleTest never sees: a failed QVERIFY at the end of a
// QTRY_ wait would only return from the test, and the test would pass. Here the checks the QTRY_ macros end
// in are GoogleTest assertions. Include this instead of <QTest> in GoogleTest suites.

#include <gtest/gtest.h>

#include <QTest>

#undef QVERIFY
#define QVERIFY(statement) ASSERT_TRUE(statement) << #statement
#undef QVERIFY2
#define QVERIFY2(statement, description) ASSERT_TRUE(statement) << #statement << ": " << (description)
#undef QCOMPARE
#define QCOMPARE(actual, expected) ASSERT_EQ(actual, expected) << #actual " == " #expected
#undef QFAIL
#define QFAIL(message) FAIL() << (message)
