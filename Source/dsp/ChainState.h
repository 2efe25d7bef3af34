#pragma once

// The compressor chain's state, listed once. Each list below names the members of one kind with the value
// they hold at construction and after prepare(); the chain's declaration, prepare(), the non-finite
// repair, the fast form's load and store and the tests' comparison all expand these lists, so a member
// added here is handled everywhere.
//
// A list is a macro that applies X to each of its entries (an "X macro"): the user defines X, expands the
// list, and undefines X again.

// Float state held per channel (std::array<float, 2>): X(name, value at construction and after prepare).
#define ZORO_CHAIN_CHANNEL_STATE(X)                                                                          \
    X(channelGain, 1.0f)        /* smoothed linear compressor gain */                                        \
    X(sidechainPrevInput, 0.0f) /* previous detector input */                                                \
    X(sidechainHighPass, 0.0f)  /* sidechain high-pass output */                                             \
    X(lowBandState, 0.0f)       /* 120 Hz low-pass of the detector input */                                  \
    X(crushLowpass, 0.0f)       /* 12 kHz low-pass of the hard-clipped Crush signal */                       \
    X(dcPrevOutput, 0.0f)       /* previous pre-mix output */                                                \
    X(dcState, 0.0f)            /* DC blocker output */                                                      \
    X(clipGain, 1.0f)           /* smoothed gain of the safety clipper */

// Float state shared by the channels: X(name, value at construction and after prepare, the fast form's
// register that holds it, its lane there).
#define ZORO_CHAIN_SHARED_STATE(X)                                                                           \
    X(lowBandEnvelope, 0.0f, cornerEnvelopes, 0)      /* 60 ms average of the low-band magnitude */          \
    X(fullBandEnvelope, 0.0f, cornerEnvelopes, 1)     /* 60 ms average of the detector-input peak */         \
    X(detectorMeanSquare, 0.0f, detectorEnvelopes, 0) /* 90 ms average of the detector value squared */      \
    X(detectorAverage, 0.0f, detectorEnvelopes, 1)    /* 8 ms average of the detector value */               \
    X(fastEnvelope, 0.0f, detectorEnvelopes, 2)       /* 1.5 ms average of the detector value */             \
    X(slowEnvelope, 0.0f, detectorEnvelopes, 3)       /* 30 ms average of the detector value */              \
    X(crossProduct, 0.0f, stereoStatistics, 0)        /* 20 ms averages of x0 x1, x0^2 and x1^2 */           \
    X(leftPower, 0.0f, stereoStatistics, 1)                                                                  \
    X(rightPower, 0.0f, stereoStatistics, 2)                                                                 \
    X(inputPeakHold, 0.0f, peakHolds, 0) /* meter peak holds, linear */                                      \
    X(outputPeakHold, 0.0f, peakHolds, 1)

// The smoothed controls: X(name, value at construction, the ChainTuning::ControlTargets member that
// prepare() jumps it to and each sample glides it towards).
#define ZORO_CHAIN_SMOOTHED_CONTROLS(X)                                                                      \
    X(smoothedInputGain, 1.0f, inputGain)   /* linear */                                                     \
    X(smoothedOutputGain, 1.0f, outputGain) /* linear */                                                     \
    X(smoothedCompress, 0.0f, compress)     /* 0..1 */                                                       \
    X(smoothedPunch, 0.5f, punch)           /* 0..1 */                                                       \
    X(smoothedCrush, 0.0f, crush)           /* 0..1 */                                                       \
    X(smoothedMix, 1.0f, mix)               /* 0..1 */                                                       \
    X(smoothedTrimGain, 1.0f, trimGain)     /* linear */

// 32-bit counters that processing moves: X(name, value at construction and after prepare).
#define ZORO_CHAIN_COUNTERS(X)                                                                               \
    X(delayWriteIndex, 0)      /* shared write position of both delay lines */                               \
    X(transientHoldCounter, 0) /* samples left in the current transient window */

// 32-bit sizes that prepare() sets from the sample rate and block size: X(name, value at construction).
#define ZORO_CHAIN_SIZES(X)                                                                                  \
    X(delayBufferSize, 0)     /* length of each delay line; 0: no delay (before the first prepare) */        \
    X(transientHoldLength, 1) /* length of a transient window in samples */
