// Test-only: sends errorlog into a temporary file for the life of the object
// and gives back what was written, so a test can check what a core reported
// without caring where the log went before.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/driver.h"

namespace cputest {

class ErrorLogCapture {
  public:
    ErrorLogCapture() : file_(open()), saved_(errorlog) { errorlog = file_; }
    ~ErrorLogCapture() {
        errorlog = saved_;
        if (file_ != nullptr)
            std::fclose(file_);
    }
    ErrorLogCapture(const ErrorLogCapture&) = delete;
    ErrorLogCapture& operator=(const ErrorLogCapture&) = delete;

    // Everything written so far; starts the capture afresh.
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, n);
        std::fclose(file_);
        file_ = nullptr;
        file_ = open();
        errorlog = file_;
        return out;
    }

  private:
    static FILE* open() {
        FILE* f = std::tmpfile();
        if (f == nullptr)
            throw std::runtime_error("no temporary file for errorlog");
        return f;
    }
    FILE* file_;
    FILE* saved_;
};

} // namespace cputest
