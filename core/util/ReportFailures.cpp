/*
 * Catches the most specific failures first, so a FatalError keeps its own message and stream and
 * bad_alloc gets a fixed text before the generic std::exception case.
 */
#include "util/ReportFailures.h"

#include "util/FatalError.h"

#include <iostream>
#include <new>

namespace tessel {

int reportFailures(const std::function<int()>& run) {
    try {
        return run();
    } catch (const FatalError& error) {
        std::cout << std::flush;
        (error.stream == FatalError::Stream::Out ? std::cout : std::cerr) << error.what() << std::endl;
    } catch (const std::bad_alloc&) {
        std::cerr << "Error: out of memory" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << std::endl;
    }
    return 1;
}

}  // namespace tessel
