// The digit conversion behind %f: the decimal digits of a double rounded to
// a number of places after the decimal point. Our own, so that the digits
// are the same on every platform.
//
// The value is first taken to its 17-significant-digit decimal form
// (rounded half up from the exact binary value), and that form is rounded
// half up at the last requested place: 0.125 to two places gives 0.13.
//
// The digit string this describes holds the digits of the magnitude with
// no point, no sign and no leading zeros, dec + places of them when that is
// positive and none otherwise (the value 0 gives places zeros and dec 0).
// Only its leading `count` digits are kept in `digits`; every digit after
// them is '0', however many places are asked for.
#pragma once

#include <cstdint>

struct FixedDigits {
    char digits[17];
    int count;  // digits kept, 0 to 17
    int dec;    // digits of the string that stand before the decimal point
    int sign;   // nonzero for a value below zero (never for -0.0)
};

// value must be finite; places must not be negative.
void fixedDigits(double value, int places, FixedDigits& out);
