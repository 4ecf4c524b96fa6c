#pragma once
// A bound on a modal run that only the code under test can end: a fault fails the test and
// ends the run instead of hanging the suite.

#include "ui/platform/ModalRunner.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace qm::test {

class ModalRunGuard {
public:
    explicit ModalRunGuard(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            ADD_FAILURE() << "the modal run did not end";
            qm::ui::ModalRunner::instance().stopModal();
        });
        m_timer.start(limit);
    }

private:
    QTimer m_timer;
};

} // namespace qm::test
