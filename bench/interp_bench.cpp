// The interpreter against Lua 5.4 run in the same process, case by case:
//   - the scalar loop at top level (our globals against Lua's globals);
//   - the same loop in a procedure with locals (against `local`);
//   - fib(27), recursive (against a `local function`);
//   - an element loop over a local 10^6 vector (against a local table);
//   - a `do while` loop with a comparison and a `break` in a procedure.
// Each pair runs in one process and one run, so the machine's load hits both
// alike; bench/scripts/interp_bench.sh prints each ratio next to its goal.
// The Lua table of the element loop is filled before timing (Lua has no
// cheap way to make one), while ours makes its vector with ones() inside the
// timed program, so that case leans slightly against us.
#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "gauss_api.h"

namespace {

struct Case {
  const char *engine;
  const char *lua;
  const char *luaSetup;  // run once, untimed
};

const Case kTopLevel = {"s = 0; for i (1, 10000000, 1); s = s + i*0.5; endfor;",
                        "s = 0; for i = 1, 10000000, 1 do s = s + i*0.5 end", ""};

const Case kLocals = {
    "proc (1) = sumloop(n); local s, i; s = 0; for i (1, n, 1); s = s + i*0.5; endfor; "
    "retp(s); endp; r = sumloop(10000000);",
    "local function sumloop(n) local s = 0; for i = 1, n, 1 do s = s + i*0.5 end return s end "
    "r = sumloop(10000000)",
    ""};

const Case kFib = {
    "proc (1) = fib(n); if n < 2; retp(n); endif; retp(fib(n-1)+fib(n-2)); endp; r = fib(27);",
    "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end "
    "r = fib(27)",
    ""};

const Case kElements = {
    "proc (1) = halve(n); local x, i; x = ones(n, 1); for i (1, n, 1); x[i] = x[i] * 0.5 + 1; "
    "endfor; retp(x[n]); endp; r = halve(1000000);",
    "local function halve(x, n) for i = 1, n, 1 do x[i] = x[i] * 0.5 + 1 end return x[n] end "
    "r = halve(X, 1000000)",
    "X = {} for i = 1, 1000000 do X[i] = 1 end"};

const Case kDoWhile = {
    "proc (1) = count(n); local i, s; i = 0; s = 0; do while i < n; i = i + 1; "
    "if i > n - 1; break; endif; s = s + i; endo; retp(s); endp; r = count(10000000);",
    "local function count(n) local i, s = 0, 0 while i < n do i = i + 1 "
    "if i > n - 1 then break end s = s + i end return s end r = count(10000000)",
    ""};

GAUSS_Workspace *TheWorkspace() {
  static GAUSS_Workspace *workspace = [] {
    GAUSS_Initialize();
    return GAUSS_CreateWorkspace("interp_bench");
  }();
  return workspace;
}

void RunEngine(benchmark::State &state, const Case &c) {
  GAUSS_Program *program = GAUSS_CompileString(TheWorkspace(), c.engine, 0, 0);
  if (program == nullptr) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    if (GAUSS_Execute(program) != 0) {
      state.SkipWithError("execute failed");
      break;
    }
  }
  GAUSS_FreeProgram(program);
}

void RunLua(benchmark::State &state, const Case &c) {
  lua_State *lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_dostring(lua, c.luaSetup) != LUA_OK || luaL_loadstring(lua, c.lua) != LUA_OK) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(lua, 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(lua, -1));
      break;
    }
  }
  lua_close(lua);
}

#define INTERP_CASE(Name, c)                                                \
  void BM_Engine##Name(benchmark::State &state) { RunEngine(state, c); }    \
  BENCHMARK(BM_Engine##Name)->Unit(benchmark::kMillisecond)->UseRealTime(); \
  void BM_Lua##Name(benchmark::State &state) { RunLua(state, c); }          \
  BENCHMARK(BM_Lua##Name)->Unit(benchmark::kMillisecond)->UseRealTime();

INTERP_CASE(TopLevelLoop, kTopLevel)
INTERP_CASE(LocalLoop, kLocals)
INTERP_CASE(Fib27, kFib)
INTERP_CASE(ElementLoop, kElements)
INTERP_CASE(DoWhileBreak, kDoWhile)

}  // namespace

BENCHMARK_MAIN();
