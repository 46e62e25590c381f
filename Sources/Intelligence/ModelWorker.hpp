#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/LanguageModel/LanguageModel.hpp"

#include <memory>

namespace Intelligence::ModelWorker {

// The exit status of a worker that could not deliver its answer.
inline constexpr int answerNotDelivered = 74;

// Handles the one request of this worker process: reads all of standard input (in chunks of
// WorkerProcess::readChunk, and no further once past WorkerProcess::largestRequest), decodes a
// WorkerRequest, adopts its language as the interface language, asks the on-device judgements of
// `model` and writes one WorkerResponse on standard output, every byte of it. Every failure to
// answer becomes a failure answer, with the request's "promptBytes" (the compact JSON of its
// contexts) once measured; it throws nothing. When the answer cannot be encoded or written, the
// process ends at once with answerNotDelivered. Standard output is left open. The caller should
// ignore SIGPIPE, so that a closed standard output is a failed write rather than the end of the
// process.
Platform::Awaitable<void> run(std::shared_ptr<Platform::LanguageModel> model);

}  // namespace Intelligence::ModelWorker
