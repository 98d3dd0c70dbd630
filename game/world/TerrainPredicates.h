// The neighbour predicates of the terrain: which neighbour opens a side of a solid cell
// for smoothing, outline or collision (ConsiderEdge*: the neighbour's material n and the
// centre cell's material m), and which cells a strip walk counts as one region
// (ConsiderSame*: a cell's material m and the walked material M).
#pragma once

namespace Tumbel {

struct ConsiderEdgeDirt {
    bool operator()(int n, int) const { return n == 0 || n == 4 || n == 5; }
};
struct ConsiderEdgeRockSmoothing {
    bool operator()(int n, int m) const { return n != m; }
};
struct ConsiderEdgeRockOutline {
    bool operator()(int n, int) const { return n == 0 || n == 1 || n == 4 || n == 5; }
};
struct ConsiderEdgeIce {
    bool operator()(int n, int) const { return n == 0 || n == 1 || n == 2 || n == 4 || n == 5; }
};
struct ConsiderEdgeDefault {
    bool operator()(int n, int m) const { return n != m; }
};
struct ConsiderEdgeCollision {
    bool operator()(int n, int) const { return n == 0 || n == 4; }
};
struct ConsiderEdgeAlgaeCoal {
    bool operator()(int n, int) const { return n == 0; }
};
// Marks an edge-value variant whose outline value is a copy of its smoothing value.
struct OutlineCopiesSmoothing {
    bool operator()(int, int) const { return false; }
};

struct ConsiderSameAll {
    static bool solid(int m) { return m == 1 || m == 2 || m == 3 || m == 5 || m == 6; }
    bool operator()(int m, int M) const { return solid(m) == solid(M); }
};
struct ConsiderSameDefault {
    bool operator()(int m, int M) const { return m == M; }
};
struct ConsiderSameRockOutline {
    bool operator()(int m, int M) const { return (m == 2) == (M == 2); }
};

} // namespace Tumbel
