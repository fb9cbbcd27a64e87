#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class QVAggregate;
class QVAggregateController;
class QVContentPaneController;

namespace qvtest {

// A content pane over a registry of the user's own collections (no plug-ins), with the settings in a folder of
// the test's own: the pane is made and shown in SetUp and ended, with the registry, in TearDown.
class ContentPaneFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new user collection of that media category, made through the registry as the source list makes one.
    std::shared_ptr<QVAggregate> makeUserCollection(const QString& name, int category);
    // What the source list posts when the user picks the collection's row.
    static void postSelection(const std::shared_ptr<QVAggregate>& collection);

    QTemporaryDir mFolder;
    std::shared_ptr<QVAggregateController> mRegistry;
    std::unique_ptr<QWidget> mPaneView; // owns the pane's controller too
    QVContentPaneController* mPane = nullptr;
};

} // namespace qvtest
