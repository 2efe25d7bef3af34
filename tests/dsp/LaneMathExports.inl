// The functions of LaneMath.inl over arrays, for LaneMathTest.cpp, once per instruction set
// (ForEachInstructionSet.inl). Counts are whole vectors of kFloatLanes.
#include "dsp/LaneMath.inl"

template<class Function>
void overArray(const float* x, float* y, int count, Function function)
{
    for (int i = 0; i < count; i += kFloatLanes)
        storeFloats(y + i, function(loadFloats(x + i)));
}

inline const LaneMathBuild build{
    kFloatLanes,
    [](const float* x, float* y, int n) { overArray(x, y, n, [](Floats v) { return LaneMath::exp(v); }); },
    [](const float* x, float* y, int n)
    { overArray(x, y, n, [](Floats v) { return LaneMath::expNearZero(v); }); },
    [](const float* x, float* y, int n) { overArray(x, y, n, [](Floats v) { return LaneMath::exp10(v); }); },
    [](const float* x, float* y, int n) { overArray(x, y, n, [](Floats v) { return LaneMath::tanh(v); }); },
    [](const float* x, float* y, int n)
    { overArray(x, y, n, [](Floats v) { return LaneMath::log10InFloat(v); }); },
    [](const float* x, float* y, int n)
    { overArray(x, y, n, [](Floats v) { return LaneMath::exp10InFloat(v); }); },
    [](const float* x, float* y, int n) { overArray(x, y, n, [](Floats v) { return squareRoot(v); }); },
    [](const float* x, const float* exponent, float* y, int n)
    {
        for (int i = 0; i < n; i += kFloatLanes)
            storeFloats(y + i, LaneMath::pow(loadFloats(x + i), loadFloats(exponent + i)));
    }};
