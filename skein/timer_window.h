// The process-wide timer window "purlo" and its table of automatic calls.
//
// The window's timers drive the workers' automatic calls: timer i of a
// Thread object posts WM_THREAD_CALL (wParam 1, lParam the pair's automatic
// function) to the worker thread its pair names. The window belongs to the
// thread that made it, so ticks come only while that thread pumps messages.
//
// Several Thread objects share the window: it is made when the first object
// of the process is built (or again after every object had gone, or when
// the thread that made it has ended), and destroyed with the last. At most
// 64 objects at a time have automatic calls (one block each). Each object has its own block of 25
// pairs and timer identifiers; the first block uses the identifiers 1 to 24 and each further block
// the next 32, so objects never disturb each other's timers.
//
// Threads: every function may be called from any thread. g_mutex guards the
// window handle, the object count and the blocks in use; the pairs are
// atomics, written by an object's host thread and cleared by its workers.
#pragma once

#include <cstdint>

namespace skein::timer_window {

// A Thread object joins: makes the window if there is none and gives the
// object its block, or -1 when the window could not be made (or all blocks
// are taken); the object then has no automatic calls. The block's pairs are
// cleared.
int Attach();
// The object leaves: its timers are killed, its pairs cleared and its block
// freed; the last object destroys the window.
void Detach(int block);

// True while the window exists and `block` is a block. A window whose
// thread has ended is made again, on the calling thread; false when that
// fails. Called by the methods, on the host's thread.
bool Available(int block);
// Sets pair `id` of the block and starts its timer with `intervalMs`.
void StartAutoCalls(int block, int id, uint32_t workerThreadId, int32_t autoFunction,
                    uint32_t intervalMs);
// Kills timer `id` of the block and clears its pair.
void StopAutoCalls(int block, int id);
// The automatic function pair `id` holds now.
int32_t AutoFunction(int block, int id);

}  // namespace skein::timer_window
