// TolviModel: answers one model request on its standard input and output, then ends.

#include "Intelligence/ModelWorker.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/LanguageModel/LanguageModel.hpp"
#include "Platform/LocalModelServer/LocalServerLanguageModel.hpp"

#include <asio/io_context.hpp>

#include <csignal>

int main() {
    // A closed standard output makes the answer's write fail (exit status 74), not end the worker.
    std::signal(SIGPIPE, SIG_IGN);
    // The language model is the user's server on this machine, named by the setting file.
    Platform::LanguageModel::install(std::make_shared<Platform::LocalServerLanguageModel>());
    asio::io_context io;
    Platform::spawn(io.get_executor(), Intelligence::ModelWorker::run(Platform::LanguageModel::configured()));
    io.run();
    return 0;
}
