#pragma once
// Settings of the process's heap. They hold for every thread and library, so only a program's main() makes
// them, before it starts threads.

namespace core {

// MuPDF frees and allocates again a few hundred KiB for every page it reads. By default glibc gives the top
// of a heap back to the kernel whenever 128 KiB are free there, so each page costs page faults, and with
// several text workers the kernel's memory map lock and TLB flushes on every core: 8 workers ran slower than
// 1 (a third of their time in the kernel). This keeps up to 32 MiB free per heap instead, and serves blocks
// up to 32 MiB from the heaps. False (and a log line) when the C library refuses.
// What this keeps costs memory only where large blocks come from a heap: the rasteriser maps its buffers of
// 1 MiB and more, and scrolling through the raster cache peaks no higher than with 4 MiB thresholds. Below
// about 16 MiB a freed page-sized pixmap or a render's working memory goes back to the kernel and the next
// render faults it in again (a plain render of an A4 page at 2x took 15 times as long, a matched one 10-25 %
// longer), and sharing two heaps among all threads (M_ARENA_MAX) made the first search 1.7 times slower.
bool keepFreedHeapMemory();

}  // namespace core
