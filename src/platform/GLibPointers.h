#pragma once

#include <glib-object.h>

#include <memory>

namespace platform::glib {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
// Owns one reference to a GObject.
template <typename T> using Ref = std::unique_ptr<T, ObjectUnref>;

// A GError out-parameter that frees what it holds. Each out() starts empty again, so one
// slot serves a run of calls without leaking the error of an earlier one.
class ErrorSlot {
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot &) = delete;
    ErrorSlot &operator=(const ErrorSlot &) = delete;
    ~ErrorSlot() { g_clear_error(&error_); }

    GError **out() {
        g_clear_error(&error_);
        return &error_;
    }
    const GError *get() const { return error_; }
    bool failed() const { return error_ != nullptr; }

private:
    GError *error_ = nullptr;
};

} // namespace platform::glib
