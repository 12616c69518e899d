#pragma once
// How far a write must reach the disk before the file is named (renamed into
// place). DataFlushed: the data is flushed (fdatasync) before the rename;
// Flushed: also the directory after it, so the path names complete content
// after a power cut. (Many files renamed into one directory: DataFlushed for
// each, then one flush of the directory, or a FlushGroup for them all.)
// WritebackStarted waits for nothing: the kernel starts writing the data to
// the disk (sync_file_range), so a later flush of the file finds little left
// to wait for. Flushing blocks: do it off the main thread (FileWorkers).

namespace engine {

enum class Durability { Cached, WritebackStarted, DataFlushed, Flushed };

} // namespace engine
