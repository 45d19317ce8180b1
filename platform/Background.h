// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// Runs `work` on a thread of `pool` and gives its result as a future that a QFutureWatcher can
// wait for. Built on Qt Core's own promise, so the programs need no Qt Concurrent; an exception
// that `work` throws is kept in the future instead of crossing the pool's thread.
template <typename Work>
QFuture<std::invoke_result_t<Work>>
runInBackground(Work work, QThreadPool* pool = QThreadPool::globalInstance()) {
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace platform
