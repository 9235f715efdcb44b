// The desktop search mode: a GLib main loop that owns one bus name and answers both desktops'
// search interfaces from the catalogue file, without the window or its web view.
#include "search/service.h"

#include <gio/gio.h>

#include "core/log.h"
#include "search/catalogue.h"
#include "search/results.h"

namespace mirol::search {
namespace {

constexpr char kIntrospection[] = R"xml(
<node>
  <interface name="org.gnome.Shell.SearchProvider2">
    <method name="GetInitialResultSet">
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetSubsearchResultSet">
      <arg type="as" name="previous_results" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetResultMetas">
      <arg type="as" name="identifiers" direction="in"/>
      <arg type="aa{sv}" name="metas" direction="out"/>
    </method>
    <method name="ActivateResult">
      <arg type="s" name="identifier" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="LaunchSearch">
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
  </interface>
  <interface name="org.kde.krunner1">
    <method name="Actions">
      <arg type="a(sss)" name="matches" direction="out"/>
    </method>
    <method name="Match">
      <arg type="s" name="query" direction="in"/>
      <arg type="a(sssida{sv})" name="matches" direction="out"/>
    </method>
    <method name="Run">
      <arg type="s" name="matchId" direction="in"/>
      <arg type="s" name="actionId" direction="in"/>
    </method>
  </interface>
</node>)xml";

constexpr char kGnomeInterface[] = "org.gnome.Shell.SearchProvider2";
constexpr char kKRunnerInterface[] = "org.kde.krunner1";
constexpr char kAppIcon[] = "com.nudra.mirol";
constexpr char kEditorIcon[] = "document-edit";
constexpr char kEditorAction[] = "editor";
// KRunner's match types: an exact title is the answer, anything else a possibility.
constexpr int kKRunnerExact = 100;
constexpr int kKRunnerPossible = 30;

struct Server {
  const ServiceSettings& settings;
  Catalogue catalogue;
  GMainLoop* loop = nullptr;
  guint idleTimer = 0;

  void restartIdleTimer() {
    if (idleTimer != 0) g_source_remove(idleTimer);
    idleTimer = g_timeout_add(static_cast<guint>(settings.IdleExit.count()), onIdle, this);
  }

  static gboolean onIdle(gpointer self) {
    auto* server = static_cast<Server*>(self);
    server->idleTimer = 0;
    g_main_loop_quit(server->loop);
    return G_SOURCE_REMOVE;
  }
};

std::vector<std::string> strings(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  const gchar* text = nullptr;
  g_variant_iter_init(&iter, array);
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

void returnError(GDBusMethodInvocation* invocation, const std::string& message) {
  g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                message.c_str());
}

bool offersEditor(const Actions& actions, const model::Config& config,
                  const model::Project& project) {
  return actions.HasEditor && actions.HasEditor(config, project);
}

// The launch result of every match; the best match also offers its editor, when it has one.
GVariant* resultSet(const Actions& actions, const model::Config& config,
                    const std::vector<std::string>& terms) {
  GVariantBuilder ids;
  g_variant_builder_init(&ids, G_VARIANT_TYPE("as"));
  std::vector<const model::Project*> found = FindProjects(config, terms);
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string id = EncodeResultID({ResultKind::Launch, found[i]->ID});
    g_variant_builder_add(&ids, "s", id.c_str());
    if (i == 0 && offersEditor(actions, config, *found[i])) {
      std::string editor = EncodeResultID({ResultKind::Editor, found[i]->ID});
      g_variant_builder_add(&ids, "s", editor.c_str());
    }
  }
  return g_variant_new("(as)", &ids);
}

std::string iconText(const char* name) {
  GIcon* icon = g_themed_icon_new(name);
  gchar* text = g_icon_to_string(icon);
  std::string out(text);
  g_free(text);
  g_object_unref(icon);
  return out;
}

GVariant* resultMetas(const Actions& actions, const model::Config& config,
                      const std::vector<std::string>& ids) {
  GVariantBuilder metas;
  g_variant_builder_init(&metas, G_VARIANT_TYPE("aa{sv}"));
  for (const std::string& text : ids) {
    std::optional<ResultID> id = DecodeResultID(text);
    const model::Project* project = id ? ProjectByID(config, id->ProjectID) : nullptr;
    if (project == nullptr) continue;  // gone since the search: the desktop drops it
    bool editor = id->Kind == ResultKind::Editor;
    // Its editor was removed since the search: the desktop drops it too.
    if (editor && !offersEditor(actions, config, *project)) continue;
    std::string description =
        editor ? OpenInEditorText(config) + " · " + project->Path : Subtitle(*project);
    GVariantBuilder meta;
    g_variant_builder_init(&meta, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&meta, "{sv}", "id", g_variant_new_string(text.c_str()));
    g_variant_builder_add(&meta, "{sv}", "name", g_variant_new_string(project->Title.c_str()));
    g_variant_builder_add(&meta, "{sv}", "description", g_variant_new_string(description.c_str()));
    g_variant_builder_add(&meta, "{sv}", "gicon",
                          g_variant_new_string(iconText(editor ? kEditorIcon : kAppIcon).c_str()));
    g_variant_builder_add_value(&metas, g_variant_builder_end(&meta));
  }
  return g_variant_new("(aa{sv})", &metas);
}

Status activate(Server& server, const model::Config& config, const ResultID& id) {
  const model::Project* project = ProjectByID(config, id.ProjectID);
  if (project == nullptr) return Fail("project not found: " + id.ProjectID);
  const Actions& actions = server.settings.Do;
  Status done = id.Kind == ResultKind::Editor ? actions.OpenInEditor(config, *project)
                                              : actions.Launch(config, *project);
  if (!done) log::Printf("search: {} {}: {}", EncodeResultID(id), project->Title, done.error());
  return done;
}

void finish(GDBusMethodInvocation* invocation, const Status& done) {
  if (done) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    returnError(invocation, done.error().Message());
  }
}

void callGnome(Server& server, const model::Config& config, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation) {
  std::string_view name(method);
  if (name == "GetInitialResultSet") {
    GVariant* terms = g_variant_get_child_value(parameters, 0);
    g_dbus_method_invocation_return_value(invocation,
                                          resultSet(server.settings.Do, config, strings(terms)));
    g_variant_unref(terms);
  } else if (name == "GetSubsearchResultSet") {
    // The catalogue is small: searching it again is as quick as narrowing and also sees
    // projects added meanwhile.
    GVariant* terms = g_variant_get_child_value(parameters, 1);
    g_dbus_method_invocation_return_value(invocation,
                                          resultSet(server.settings.Do, config, strings(terms)));
    g_variant_unref(terms);
  } else if (name == "GetResultMetas") {
    GVariant* ids = g_variant_get_child_value(parameters, 0);
    g_dbus_method_invocation_return_value(invocation,
                                          resultMetas(server.settings.Do, config, strings(ids)));
    g_variant_unref(ids);
  } else if (name == "ActivateResult") {
    const gchar* text = nullptr;
    g_variant_get_child(parameters, 0, "&s", &text);
    std::optional<ResultID> id = DecodeResultID(text);
    finish(invocation,
           id ? activate(server, config, *id) : Fail(std::string("unknown result: ") + text));
  } else if (name == "LaunchSearch") {
    finish(invocation, server.settings.Do.ShowWindow());
  } else {
    returnError(invocation, std::string("unknown method ") + method);
  }
}

GVariant* krunnerMatches(const Actions& actions, const model::Config& config,
                         const std::string& query) {
  GVariantBuilder matches;
  g_variant_builder_init(&matches, G_VARIANT_TYPE("a(sssida{sv})"));
  std::vector<const model::Project*> found = FindProjects(config, {query});
  for (std::size_t i = 0; i < found.size(); ++i) {
    const model::Project& p = *found[i];
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "subtext",
                          g_variant_new_string(Subtitle(p).c_str()));
    // KRunner shows every action of the runner on a match that names none, so a match
    // without an editor names an empty list.
    const gchar* editorOnly[] = {kEditorAction, nullptr};
    const gchar* none[] = {nullptr};
    g_variant_builder_add(
        &properties, "{sv}", "actions",
        g_variant_new_strv(offersEditor(actions, config, p) ? editorOnly : none, -1));
    bool exact = g_utf8_collate(p.Title.c_str(), query.c_str()) == 0 ||
                 g_ascii_strcasecmp(p.Title.c_str(), query.c_str()) == 0;
    // Relevance falls with the rank so that KRunner keeps the order across runners.
    double relevance = 1.0 - static_cast<double>(i) / (found.size() + 1);
    g_variant_builder_add(&matches, "(sssida{sv})", p.ID.c_str(), p.Title.c_str(), kAppIcon,
                          exact ? kKRunnerExact : kKRunnerPossible, relevance, &properties);
  }
  return g_variant_new("(a(sssida{sv}))", &matches);
}

void callKRunner(Server& server, const model::Config& config, const gchar* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation) {
  std::string_view name(method);
  if (name == "Actions") {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("a(sss)"));
    g_variant_builder_add(&actions, "(sss)", kEditorAction, OpenInEditorText(config).c_str(),
                          kEditorIcon);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(sss))", &actions));
  } else if (name == "Match") {
    const gchar* query = nullptr;
    g_variant_get(parameters, "(&s)", &query);
    g_dbus_method_invocation_return_value(invocation,
                                          krunnerMatches(server.settings.Do, config, query));
  } else if (name == "Run") {
    const gchar* match = nullptr;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(&s&s)", &match, &action);
    std::string_view chosen(action);
    if (!chosen.empty() && chosen != kEditorAction) {
      returnError(invocation, std::string("unknown action ") + action);
      return;
    }
    ResultKind kind = chosen.empty() ? ResultKind::Launch : ResultKind::Editor;
    finish(invocation, activate(server, config, {kind, match}));
  } else {
    returnError(invocation, std::string("unknown method ") + method);
  }
}

void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer self) {
  auto& server = *static_cast<Server*>(self);
  server.restartIdleTimer();
  auto config = server.catalogue.Current();
  if (!config) {
    returnError(invocation, config.error().Message());
    return;
  }
  if (std::string_view(interface) == kGnomeInterface) {
    callGnome(server, **config, method, parameters, invocation);
  } else {
    callKRunner(server, **config, method, parameters, invocation);
  }
}

const GDBusInterfaceVTable kVTable = {onCall, nullptr, nullptr, {}};

void onBusAcquired(GDBusConnection* connection, const gchar*, gpointer self) {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  const std::pair<const char*, GDBusInterfaceInfo*> objects[] = {
      {kGnomeObjectPath, g_dbus_node_info_lookup_interface(node, kGnomeInterface)},
      {kKRunnerObjectPath, g_dbus_node_info_lookup_interface(node, kKRunnerInterface)},
  };
  for (const auto& [path, info] : objects) {
    GError* error = nullptr;
    if (g_dbus_connection_register_object(connection, path, info, &kVTable, self, nullptr,
                                          &error) == 0) {
      log::Printf("search: register {}: {}", path, error->message);
      g_error_free(error);
    }
  }
}

void onNameLost(GDBusConnection*, const gchar* name, gpointer self) {
  // Another instance answers, or the bus went away: nothing is left for this one to do.
  log::Printf("search: bus name {} lost", name);
  g_main_loop_quit(static_cast<Server*>(self)->loop);
}

}  // namespace

int RunSearchService(const ServiceSettings& settings) {
  Server server{settings, Catalogue(settings.ConfigPath)};
  server.loop = g_main_loop_new(nullptr, FALSE);
  guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, kBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
                               onBusAcquired, nullptr, onNameLost, &server, nullptr);
  server.restartIdleTimer();
  g_main_loop_run(server.loop);
  g_bus_unown_name(owner);
  if (server.idleTimer != 0) g_source_remove(server.idleTimer);
  g_main_loop_unref(server.loop);
  return 0;
}

}  // namespace mirol::search
