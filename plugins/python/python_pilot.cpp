// Python pilots: a bridge pilot that embeds Python 3 and forwards the five pilot functions to
// a Python module.
//
// Which module: the file named by the environment variable QUARN_PYTHON_PILOT when it is set,
// otherwise the .py file beside this library with the library's own name (python_pilot.so
// loads python_pilot.py; a copy named skylark.so loads skylark.py). The module's folder joins
// sys.path, so modules beside it can be imported.
//
// What the module defines (all optional except Tick):
//   Get_AI_Name() -> str                      (default: the file's name without ".py")
//   Init()
//   Tick(seconds, x, y, vx, vy, angle, goal_x, goal_y, sensors, fuel) -> (thrust, left, right)
//       sensors is a list of eight floats; any three values that Python counts as true or
//       false make the result, and anything else is an error
//   Set_Callback_Functions(draw_text, draw_line)   two callables, or None and None
//   Cleanup(score)
// The two callables have the C callbacks' arguments: draw_text(x, y, scale, screen_space,
// colour, text) and draw_line(x1, y1, x2, y2, screen_space, colour).
//
// An exception in any of them is counted for the flight; the first one of a flight is printed
// with its traceback on stderr, later ones are only counted, and Cleanup ends the flight with
// one line saying how many more there were. A failed Tick gives no thrust and no turn for that
// step, and the contest goes on. A module that cannot be loaded is reported the same way and
// flies with the engine off. The harness reads the flight's count through the bridge's sixth
// export, Quarn_Python_Exceptions (below), after each call.
//
// One interpreter per process. Every bridge library in a contest (copies under other names)
// shares it: sys.modules, sys.path and the state of every imported library are common to all
// Python pilots. Each pilot's own module is executed afresh for every map as a module object
// of its own, so its globals start anew in every map, as a C pilot's memory does. The
// interpreter is started by the first bridge that needs it and never finalised (a finalised
// interpreter cannot be started again safely once extension modules were imported), so
// libpython and this bridge stay loaded until the process ends (the bridge is linked with
// -z nodelete: the Python callables above point into its code); the bridge's own state is
// reset at every map instead.
#include <Python.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quarn_ai.h"

namespace {

constexpr int Sensor_Count = 8;
constexpr std::size_t Name_Capacity = 256;

struct Bridge_State {
    PyObject* module = nullptr;  // the pilot's module of this map, or null
    bool load_tried = false;     // this map's module was loaded (or failed to load)
    Quarn_AI::Text_Callback text = nullptr;
    Quarn_AI::Line_Callback line = nullptr;
    char name[Name_Capacity] = {};
    std::string path;  // the module's file
};

Bridge_State bridge;

// Exceptions raised in this flight (saturating): reset when a flight's module is loaded, not
// by Cleanup, so that the count of a flight can still be read after its last call.
std::uint32_t flight_exceptions = 0;

// The GIL for the duration of one call from the harness.
class Python_Call {
public:
    Python_Call() : state_(PyGILState_Ensure()) {}
    ~Python_Call() { PyGILState_Release(state_); }
    Python_Call(const Python_Call&) = delete;
    Python_Call& operator=(const Python_Call&) = delete;

private:
    PyGILState_STATE state_;
};

// Counts the pending exception; the first of the flight is printed with its traceback on
// stderr at once, later ones are dropped (a pilot raising in every Tick would otherwise write
// thousands of tracebacks a map).
void Report_Exception(const char* where) {
    if (flight_exceptions < UINT32_MAX) ++flight_exceptions;
    if (flight_exceptions > 1) {
        PyErr_Clear();
        return;
    }
    std::fprintf(stderr,
                 "python_pilot: %s: %s raised an exception (the first of this flight; later ones "
                 "are counted, not printed):\n",
                 bridge.path.c_str(), where);
    std::fflush(stderr);
    PyErr_Print();
    PyObject* err = PySys_GetObject("stderr");  // borrowed
    if (err) {
        PyObject* result = PyObject_CallMethod(err, "flush", nullptr);
        Py_XDECREF(result);
    }
    PyErr_Clear();
}

// Starts the process's interpreter once. libpython is made global (extension modules find
// its symbols there) and kept loaded for the rest of the process.
bool Start_Interpreter() {
    if (Py_IsInitialized()) return true;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Py_InitializeEx), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD | RTLD_NODELETE);
    Py_InitializeEx(0);  // 0: the harness keeps its own signal handling
    if (!Py_IsInitialized()) return false;
    PyEval_SaveThread();  // every call takes the GIL through Python_Call
    return true;
}

// --- The two drawing callables ------------------------------------------------------------

PyObject* Draw_Text(PyObject*, PyObject* args) {
    float x = 0, y = 0, scale = 0;
    int screen_space = 0;
    unsigned long colour = 0;
    const char* text = nullptr;
    if (!PyArg_ParseTuple(args, "fffpks:draw_text", &x, &y, &scale, &screen_space, &colour, &text))
        return nullptr;
    if (bridge.text)
        bridge.text(x, y, scale, screen_space != 0, static_cast<std::uint32_t>(colour), text);
    Py_RETURN_NONE;
}

PyObject* Draw_Line(PyObject*, PyObject* args) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int screen_space = 0;
    unsigned long colour = 0;
    if (!PyArg_ParseTuple(args, "ffffpk:draw_line", &x1, &y1, &x2, &y2, &screen_space, &colour))
        return nullptr;
    if (bridge.line)
        bridge.line(x1, y1, x2, y2, screen_space != 0, static_cast<std::uint32_t>(colour));
    Py_RETURN_NONE;
}

PyMethodDef Draw_Text_Def = {"draw_text", Draw_Text, METH_VARARGS,
                             "draw_text(x, y, scale, screen_space, colour, text)"};
PyMethodDef Draw_Line_Def = {"draw_line", Draw_Line, METH_VARARGS,
                             "draw_line(x1, y1, x2, y2, screen_space, colour)"};

// --- Loading the pilot's module -----------------------------------------------------------

std::string Module_Path() {
    if (const char* named = std::getenv("QUARN_PYTHON_PILOT"); named && named[0]) return named;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Start_Interpreter), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const std::size_t dot = path.rfind(".so");
    if (dot != std::string::npos && dot + 3 == path.size()) path.erase(dot);
    return path + ".py";
}

std::string Stem_Of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = stem.rfind(".py");
    if (dot != std::string::npos && dot + 3 == stem.size()) stem.erase(dot);
    return stem;
}

void Copy_Name(const char* text) {
    std::snprintf(bridge.name, sizeof bridge.name, "%s", text ? text : "");
}

// Reads and runs the module file as a fresh module object. Null (reported) on failure.
PyObject* Load_Module(const std::string& path) {
    const std::string stem = Stem_Of(path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "python_pilot: cannot open %s\n", path.c_str());
        return nullptr;
    }
    std::string source;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        source.append(chunk, n);
    std::fclose(file);

    // The module's folder on sys.path, once.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (PyObject* sys_path = PySys_GetObject("path")) {  // borrowed
        PyObject* entry = PyUnicode_FromString(folder.c_str());
        if (entry && PySequence_Contains(sys_path, entry) == 0) PyList_Insert(sys_path, 0, entry);
        Py_XDECREF(entry);
    }

    PyObject* module = PyModule_New(stem.c_str());
    if (!module) return nullptr;
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    PyObject* file_name = PyUnicode_FromString(path.c_str());
    PyDict_SetItemString(globals, "__file__", file_name);
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    Py_XDECREF(file_name);
    PyObject* code = Py_CompileString(source.c_str(), path.c_str(), Py_file_input);
    PyObject* result = code ? PyEval_EvalCode(code, globals, globals) : nullptr;
    Py_XDECREF(code);
    if (!result) {
        Py_DECREF(module);
        return nullptr;
    }
    Py_DECREF(result);
    return module;
}

// The module's function `name`, or null (no error pending) when it has none.
PyObject* Function(const char* name) {
    if (!bridge.module) return nullptr;
    PyObject* f = PyObject_GetAttrString(bridge.module, name);
    if (!f) PyErr_Clear();
    return f;
}

// Calls the module's function with the arguments; reports an exception. Null when it has no
// such function or it failed.
PyObject* Call(const char* name, PyObject* args) {
    PyObject* f = Function(name);
    if (!f) return nullptr;
    PyObject* result = PyObject_CallObject(f, args);
    Py_DECREF(f);
    if (!result) Report_Exception(name);
    return result;
}

// This map's module, loaded on the first call of the map (the harness may ask for the name or
// hand over the callbacks before Init).
void Ensure_Loaded() {
    if (bridge.load_tried) return;
    bridge.load_tried = true;
    flight_exceptions = 0;
    const std::string path = Module_Path();
    bridge.path = path;
    Copy_Name((Stem_Of(path) + " (python)").c_str());
    if (!Start_Interpreter()) {
        std::fprintf(stderr, "python_pilot: the Python interpreter could not be started\n");
        return;
    }
    const Python_Call gil;
    bridge.module = Load_Module(path);
    if (!bridge.module) {
        if (PyErr_Occurred()) Report_Exception("loading the module");
        return;
    }
    Copy_Name(Stem_Of(path).c_str());
    if (PyObject* tick = Function("Tick")) {
        Py_DECREF(tick);
    } else {
        std::fprintf(stderr, "python_pilot: %s defines no Tick: the engine stays off\n",
                     path.c_str());
    }
    if (PyObject* name = Call("Get_AI_Name", nullptr)) {
        if (const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : nullptr)
            Copy_Name(text);
        else
            PyErr_Clear();
        Py_DECREF(name);
    }
}

// Hands the pilot the two callables (or two Nones).
void Forward_Callbacks() {
    if (!bridge.module) return;
    PyObject* args = nullptr;
    if (bridge.text || bridge.line) {
        PyObject* text = PyCFunction_New(&Draw_Text_Def, nullptr);
        PyObject* line = PyCFunction_New(&Draw_Line_Def, nullptr);
        args = Py_BuildValue("(NN)", text, line);
    } else {
        args = Py_BuildValue("(OO)", Py_None, Py_None);
    }
    PyObject* result = Call("Set_Callback_Functions", args);
    Py_XDECREF(result);
    Py_XDECREF(args);
}

// A Python truth value; -1 (reported by the caller) when it has none.
int Truth(PyObject* value) { return PyObject_IsTrue(value); }

}  // namespace

namespace Quarn_AI {

const char* Get_AI_Name() {
    Ensure_Loaded();
    return bridge.name;
}

void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    Ensure_Loaded();
    bridge.text = text;
    bridge.line = line;
    if (!bridge.module) return;
    const Python_Call gil;
    Forward_Callbacks();
}

void Init() {
    Ensure_Loaded();
    if (!bridge.module) return;
    const Python_Call gil;
    PyObject* result = Call("Init", nullptr);
    Py_XDECREF(result);
}

void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    Ensure_Loaded();
    if (!bridge.module) return;
    const Python_Call gil;
    PyObject* readings = PyList_New(Sensor_Count);
    if (!readings) {
        Report_Exception("Tick");
        return;
    }
    for (int i = 0; i < Sensor_Count; ++i)
        PyList_SET_ITEM(readings, i, PyFloat_FromDouble(sensors[i]));
    PyObject* args =
        Py_BuildValue("(ffffffffNf)", seconds, x, y, vx, vy, angle, goal_x, goal_y, readings, fuel);
    PyObject* result = args ? Call("Tick", args) : nullptr;
    Py_XDECREF(args);
    if (!result) {
        if (PyErr_Occurred()) Report_Exception("Tick");
        return;
    }
    int flags[3] = {-1, -1, -1};
    if (PyTuple_Check(result) && PyTuple_GET_SIZE(result) == 3) {
        for (int i = 0; i < 3; ++i) flags[i] = Truth(PyTuple_GET_ITEM(result, i));
    }
    Py_DECREF(result);
    if (flags[0] < 0 || flags[1] < 0 || flags[2] < 0) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_TypeError, "Tick must return a tuple (thrust, left, right)");
        Report_Exception("Tick");
        return;
    }
    *thrust = flags[0] != 0;
    *rotate_left = flags[1] != 0;
    *rotate_right = flags[2] != 0;
}

void Cleanup(float score) {
    if (bridge.module) {
        const Python_Call gil;
        PyObject* args = Py_BuildValue("(f)", score);
        PyObject* result = Call("Cleanup", args);
        Py_XDECREF(result);
        Py_XDECREF(args);
        Py_CLEAR(bridge.module);
    }
    if (flight_exceptions > 1) {
        std::fprintf(stderr,
                     "python_pilot: %s: %u more exceptions in this flight, counted, not printed\n",
                     bridge.path.c_str(), static_cast<unsigned>(flight_exceptions - 1));
        std::fflush(stderr);
    }
    // The library stays loaded: the next map starts from here.
    bridge = Bridge_State{};
}

}  // namespace Quarn_AI

// The exceptions the pilot's Python code raised in the current (or the last) flight, counting
// from the first call of the flight and saturating at UINT32_MAX. The batch runner and the
// pilot host look this export up by name; a pilot without it counts none.
extern "C" QUARN_AI_EXPORT std::uint32_t Quarn_Python_Exceptions() { return flight_exceptions; }
