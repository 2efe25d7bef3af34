#pragma once

// The processing scenarios the real-time harness runs, built with the project's compiler. The harness
// itself is compiled apart with -fsanitize=realtime and sees only these plain functions.
// Starts and ends the framework around the whole run (not real-time).
void beginRealtimeScenarios();
void endRealtimeScenarios();

int realtimeScenarioCount();
const char* realtimeScenarioName(int scenario);
int realtimeScenarioBlockCount();

// Creates and prepares a processor for the scenario and fills its first block (not real-time).
void prepareRealtimeScenario(int scenario);
// Refills the audio and MIDI of the next block (not real-time).
void fillRealtimeScenarioBlock(int block);
// One processBlock call of the prepared processor: the only call made in the real-time context.
void processRealtimeScenarioBlock();
// Destroys the scenario's processor (not real-time).
void finishRealtimeScenario();
