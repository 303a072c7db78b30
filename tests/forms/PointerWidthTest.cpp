// Pointer-sized window data on the width being built: a form object that lives above 4 GiB still receives its
// messages (its address travels through GWLP_USERDATA), and pointers in message parameters and results pass
// through the chained procedures whole. A 32-bit truncation anywhere on that path loses the upper half.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <new>

#include "forms/Application.h"
#include "forms/Form.h"

namespace {

class BareForm : public forms::Form {
public:
    void Make(const char* className) { CreateHandle(DefaultParams(className)); }
};

// Memory from the top of the address space: above 4 GiB in a 64-bit process.
void* HighMemory(size_t size) {
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}

TEST(PointerWidth, FormAboveFourGigabytesGetsItsMessagesAndPointersPassWhole) {
    forms::Application app;
    void* place = HighMemory(sizeof(BareForm));
    ASSERT_NE(place, nullptr);
    void* payload = HighMemory(4096);
    ASSERT_NE(payload, nullptr);
    if (sizeof(void*) == 8) {
        EXPECT_GT(reinterpret_cast<uintptr_t>(place), uintptr_t(0xFFFFFFFFu));
        EXPECT_GT(reinterpret_cast<uintptr_t>(payload), uintptr_t(0xFFFFFFFFu));
    }

    auto* form = new (place) BareForm;
    form->Make("PointerWidthTestForm");
    LPARAM seen = 0;
    forms::WindowProcedure previous;
    previous = form->ReplaceWindowProc([&](UINT message, WPARAM w, LPARAM l) -> LRESULT {
        if (message == WM_APP + 5) {
            seen = l;
            return static_cast<LRESULT>(l) + 8;
        }
        return previous(message, w, l);
    });
    const LRESULT answer = ::SendMessageA(form->Handle(), WM_APP + 5, 0, reinterpret_cast<LPARAM>(payload));
    EXPECT_EQ(seen, reinterpret_cast<LPARAM>(payload));
    EXPECT_EQ(answer, reinterpret_cast<LRESULT>(payload) + 8);

    form->DestroyHandle();
    EXPECT_FALSE(form->HandleAllocated());
    form->~BareForm();
    ::VirtualFree(place, 0, MEM_RELEASE);
    ::VirtualFree(payload, 0, MEM_RELEASE);
}

}  // namespace
