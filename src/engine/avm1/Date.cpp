// Date: a time in milliseconds since 1970 (UTC), with the calendar arithmetic of ECMAScript. The engine runs
// without a time zone: local time is UTC.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/avm1/Vm.h"

namespace avm1 {

namespace {

// The number of milliseconds in one day, with no leap seconds.
constexpr double kMsPerDay = 86400000.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// std::floor puts negative times in earlier days. For example, t=-1 is in day -1, which is 31 Dec
// 1969.
double Day(double t) {
    return std::floor(t / kMsPerDay);
}

// Gregorian rule: 2024 and 2000 have 366 days, and 1900 has 365.
double DaysInYear(double y) {
    if (std::fmod(y, 4) != 0) {
        return 365;
    }
    if (std::fmod(y, 100) != 0) {
        return 366;
    }
    return std::fmod(y, 400) != 0 ? 365 : 366;
}

double DayFromYear(double y) {
    // Gives the day number of 1 January of year y, counted from 1970. It adds the leap days since
    // then by the 4/100/400 rule. For example, 1971 gives 365, and 1973 gives 1096 because 1972
    // was a leap year.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double YearFromTime(double t) {
    // Guesses the year from the average Gregorian year length. The two loops then correct the
    // guess until t falls inside that year.
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (DayFromYear(y) * kMsPerDay > t) {
        --y;
    }
    while (DayFromYear(y + 1) * kMsPerDay <= t) {
        ++y;
    }
    return y;
}

// Returns the days before 0-based month `month`, plus one from March on in leap years. For
// example, March of a leap year gives 60. Index 12 gives the length of the year, which Split uses
// as an upper bound.
int MonthStart(int month, bool leap) {
    static const int kStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    return kStart[month] + (leap && month >= 2 ? 1 : 0);
}

struct Parts {
    double year, month, date, hours, minutes, seconds, ms, weekDay;
};

Parts Split(double t) {
    Parts p;
    p.year = YearFromTime(t);
    bool leap = DaysInYear(p.year) == 366;
    // Because Day floors, the time within the day (`inDay`) is never negative. For example, t=-1
    // splits into 23:59:59.999 on 31 Dec 1969.
    int dayInYear = static_cast<int>(Day(t) - DayFromYear(p.year));
    int m = 0;
    while (m < 11 && dayInYear >= MonthStart(m + 1, leap)) {
        ++m;
    }
    p.month = m;
    p.date = dayInYear - MonthStart(m, leap) + 1;
    double inDay = t - Day(t) * kMsPerDay;
    p.hours = std::floor(inDay / 3600000.0);
    p.minutes = std::fmod(std::floor(inDay / 60000.0), 60);
    p.seconds = std::fmod(std::floor(inDay / 1000.0), 60);
    p.ms = std::fmod(inDay, 1000);
    // Day 0, 1 January 1970, was a Thursday, hence +4 with Sunday as 0. The fix-up below handles
    // negative remainders from fmod on days before 1970.
    p.weekDay = std::fmod(Day(t) + 4, 7);
    if (p.weekDay < 0) {
        p.weekDay += 7;
    }
    return p;
}

double MakeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) {
        return kNaN;
    }
    // Months outside 0 to 11 carry into the year. For example, year 2000 with month 13 becomes
    // 2001 and month 1, and month -1 becomes December of the previous year.
    double y = std::trunc(year) + std::floor(std::trunc(month) / 12);
    double m = std::fmod(std::trunc(month), 12);
    if (m < 0) {
        m += 12;
    }
    // Years beyond ±400000 give NaN, which keeps the day count in range before TimeClip.
    if (std::fabs(y) > 400000) {
        return kNaN;
    }
    bool leap = DaysInYear(y) == 366;
    // `date` is added without a range check. Date 0 therefore lands on the last day of the
    // previous month, and date 32 in January lands in February.
    return DayFromYear(y) + MonthStart(static_cast<int>(m), leap) + std::trunc(date) - 1;
}

double MakeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) {
        return kNaN;
    }
    // Each field is truncated, with no range check. Overflow carries through the sum, so 25 hours
    // adds a day.
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 + std::trunc(ms);
}

double TimeClip(double t) {
    // The limit is ±8.64e15 milliseconds, which is 100 million days. Adding 0.0 turns -0 into +0.
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) {
        return kNaN;
    }
    return std::trunc(t) + 0.0;
}

double Now() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// For example, t=0 formats as "Thu Jan 1 00:00:00 GMT+0000 1970". The day of the month is not
// padded.
std::string Format(double t) {
    if (std::isnan(t)) {
        return "Invalid Date";
    }
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Parts p = Split(t);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT+0000 %.0f", kDays[static_cast<int>(p.weekDay)],
                  kMonths[static_cast<int>(p.month)], static_cast<int>(p.date), static_cast<int>(p.hours),
                  static_cast<int>(p.minutes), static_cast<int>(p.seconds), p.year);
    return buf;
}

// The time from the arguments of the constructor or Date.UTC: year, month, then optional date, hours, minutes,
// seconds, milliseconds. Years 0 to 99 are 1900 to 1999.
double TimeFromFields(Vm& vm, const std::vector<Value>& a) {
    // The date defaults to 1 and every other field to 0. Arguments beyond the seventh are ignored.
    double f[7] = {0, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < a.size() && i < 7; ++i) {
        f[i] = vm.ToNumber(a[i]);
    }
    // For example, a year of 99.5 truncates to 99 and becomes 1999, while a year of 100 stays year
    // 100.
    if (std::isfinite(f[0]) && std::trunc(f[0]) >= 0 && std::trunc(f[0]) <= 99) {
        f[0] = 1900 + std::trunc(f[0]);
    }
    // NaN from MakeDay or MakeTime carries through the sum and comes out of TimeClip as NaN.
    return TimeClip(MakeDay(f[0], f[1], f[2]) * kMsPerDay + MakeTime(f[3], f[4], f[5], f[6]));
}

Object* AsDate(Object* self) {
    return self && self->kind == Kind::kDate ? self : nullptr;
}

Value DateConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    self->kind = Kind::kDate;
    double t;
    // With no arguments the date is the current time. With one argument, ToNumber gives
    // milliseconds and no date string is parsed. With two or more, the arguments are read as
    // fields.
    if (a.empty()) {
        t = Now();
    } else if (a.size() == 1) {
        t = TimeClip(vm.ToNumber(a[0]));
    } else {
        t = TimeFromFields(vm, a);
    }
    self->primitive = Value::Number(t);
    return Value::Obj(self);
}

// Calling Date as a function ignores its arguments and returns the current time as a string.
Value DateCall(Vm&, Object*, std::vector<Value>&) {
    return Value::String(Format(Now()));
}

// Fewer than two arguments give NaN.
Value DateUtc(Vm& vm, Object*, std::vector<Value>& a) {
    if (a.size() < 2) {
        return Value::Number(kNaN);
    }
    return Value::Number(TimeFromFields(vm, a));
}

Value DateToString(Vm&, Object* self, std::vector<Value>&) {
    Object* d = AsDate(self);
    return d ? Value::String(Format(d->primitive.number)) : Value::String("Invalid Date");
}

Value DateGetTime(Vm&, Object* self, std::vector<Value>&) {
    Object* d = AsDate(self);
    return d ? Value::Number(d->primitive.number) : Value{};
}

Value DateSetTime(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* d = AsDate(self);
    if (!d) {
        return {};
    }
    d->primitive = Value::Number(TimeClip(vm.ToNumber(Arg(a, 0))));
    return d->primitive;
}

Value DateTimezoneOffset(Vm&, Object* self, std::vector<Value>&) {
    Object* d = AsDate(self);
    // The offset is always 0 because local time is UTC. An invalid date gives NaN instead.
    return d ? Value::Number(std::isnan(d->primitive.number) ? kNaN : 0) : Value{};
}

// Getters and setters of one field each; the native's own data names the field (0 year ... 7 week day).
enum Field { kYear, kMonth, kDate, kHours, kMinutes, kSeconds, kMs, kWeekDay, kShortYear };

// kShortYear and any other unknown index fall to the default case, which returns the year minus
// 1900.
double FieldOf(const Parts& p, int field) {
    switch (field) {
        case kYear:
            return p.year;
        case kMonth:
            return p.month;
        case kDate:
            return p.date;
        case kHours:
            return p.hours;
        case kMinutes:
            return p.minutes;
        case kSeconds:
            return p.seconds;
        case kMs:
            return p.ms;
        case kWeekDay:
            return p.weekDay;
        default:
            return p.year - 1900;
    }
}

Value DateGetField(Vm& vm, Object* self, std::vector<Value>&) {
    // The field index comes from the native's `data`, which InstallDate sets. With no running
    // native it falls back to 0, the year.
    int field = static_cast<int>(vm.nativeCallee ? vm.nativeCallee->data.number : 0);
    Object* d = AsDate(self);
    if (!d) {
        return {};
    }
    double t = d->primitive.number;
    return Value::Number(std::isnan(t) ? kNaN : FieldOf(Split(t), field));
}

// setFullYear(y, m, d), setMonth(m, d), setDate(d), setHours(h, m, s, ms), setMinutes(m, s, ms),
// setSeconds(s, ms), setMilliseconds(ms), setYear(y): fields not given keep their value.
Value DateSetField(Vm& vm, Object* self, std::vector<Value>& a) {
    int field = static_cast<int>(vm.nativeCallee ? vm.nativeCallee->data.number : 0);
    Object* d = AsDate(self);
    if (!d) {
        return {};
    }
    double t = d->primitive.number;
    // On an invalid date only setFullYear and setYear recover, starting from t=0. The other
    // setters return NaN and leave the date invalid.
    if (std::isnan(t)) {
        if (field != kYear && field != kShortYear) {
            return Value::Number(kNaN);
        }
        t = 0;
    }
    Parts p = Split(t);
    double f[7] = {p.year, p.month, p.date, p.hours, p.minutes, p.seconds, p.ms};
    int first = field == kShortYear ? kYear : field;
    // Arguments fill consecutive fields from `first`. Year, month and date form one group and
    // hours through milliseconds another. For example, setMonth(5, 10) sets month 5 and date 10,
    // and setHours(1, 2) keeps the seconds and milliseconds.
    int last = first <= kDate ? kDate : kMs;
    for (int i = first; i <= last && static_cast<size_t>(i - first) < a.size(); ++i) {
        f[i] = vm.ToNumber(a[static_cast<size_t>(i - first)]);
    }
    // setYear(99) gives 1999, while setFullYear(99) keeps year 99.
    if (field == kShortYear && std::isfinite(f[0]) && std::trunc(f[0]) >= 0 && std::trunc(f[0]) <= 99) {
        f[0] = 1900 + std::trunc(f[0]);
    }
    // A setter called with no argument makes its first field NaN, so the whole date becomes NaN.
    if (a.empty()) {
        f[first] = kNaN;
    }
    double nt = TimeClip(MakeDay(f[0], f[1], f[2]) * kMsPerDay + MakeTime(f[3], f[4], f[5], f[6]));
    d->primitive = Value::Number(nt);
    return d->primitive;
}

}  // namespace

void InstallDate(Vm& vm) {
    vm.dateProto = vm.NewObject();
    // Calling Date as a function runs DateCall, while `new Date` runs DateConstruct.
    Object* ctor = vm.NewFunction(DateCall, vm.dateProto);
    ctor->nativeConstruct = DateConstruct;
    vm.Define(vm.global, "Date", Value::Obj(ctor), kDontEnum);
    auto method = [&vm](Object* into, const char* name, NativeFn fn) {
        vm.NewNative(name, fn, into, kDontEnum | kDontDelete);
    };
    method(ctor, "UTC", DateUtc);
    Object* p = vm.dateProto;
    method(p, "toString", DateToString);
    method(p, "getTime", DateGetTime);
    method(p, "valueOf", DateGetTime);
    method(p, "setTime", DateSetTime);
    method(p, "getTimezoneOffset", DateTimezoneOffset);
    struct Named {
        const char* name;
        Field field;
    };
    // Each get name and its getUTC twin share DateGetField and the same field index. The week day
    // has no setters.
    const Named getters[] = {{"FullYear", kYear},   {"Month", kMonth},     {"Date", kDate},       {"Hours", kHours},
                             {"Minutes", kMinutes}, {"Seconds", kSeconds}, {"Milliseconds", kMs}, {"Day", kWeekDay}};
    for (const Named& g : getters) {
        for (const char* prefix : {"get", "getUTC"}) {
            Object* fn = vm.NewNative(std::string(prefix) + g.name, DateGetField, p, kDontEnum | kDontDelete);
            fn->data = Value::Number(g.field);
        }
        if (g.field == kWeekDay) {
            continue;
        }
        for (const char* prefix : {"set", "setUTC"}) {
            Object* fn = vm.NewNative(std::string(prefix) + g.name, DateSetField, p, kDontEnum | kDontDelete);
            fn->data = Value::Number(g.field);
        }
    }
    vm.NewNative("getYear", DateGetField, p, kDontEnum | kDontDelete)->data = Value::Number(kShortYear);
    vm.NewNative("setYear", DateSetField, p, kDontEnum | kDontDelete)->data = Value::Number(kShortYear);
}

}  // namespace avm1
