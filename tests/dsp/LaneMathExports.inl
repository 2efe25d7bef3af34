// The functions of LaneMath.inl over arrays, for LaneMathTest.cpp, once per instruction set
// (ForEachInstructionSet.inl). Counts are whole vectors of kFloatLanes.
#include "dsp/LaneMath.inl"

template<Floats (*function)(Floats)>
void overArray(const float* x, float* y, int count)
{
    for (int i = 0; i < count; i += kFloatLanes)
        storeFloats(y + i, function(loadFloats(x + i)));
}

inline void powOverArrays(const float* x, const float* exponent, float* y, int count)
{
    for (int i = 0; i < count; i += kFloatLanes)
        storeFloats(y + i, LaneMath::pow(loadFloats(x + i), loadFloats(exponent + i)));
}

inline const LaneMathBuild build{kFloatLanes,
                                 overArray<LaneMath::exp>,
                                 overArray<LaneMath::expNearZero>,
                                 overArray<LaneMath::expNearZeroInFloat>,
                                 overArray<LaneMath::exp10>,
                                 overArray<LaneMath::tanh>,
                                 overArray<LaneMath::log10InFloat>,
                                 overArray<LaneMath::exp10InFloat>,
                                 overArray<squareRoot>,
                                 powOverArrays};
